# Warnings are errors in our own code; outside headers come in as SYSTEM.
add_compile_options(-Wall -Wextra -Werror)
