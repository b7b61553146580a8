// Where the bundled demo is, seen from the running player: what it suggests
// when it is started where there is no demo.
#pragma once

#include <string>

namespace qvdemo {

// The bundled demo's folder for the program at strExecutable: beside an
// installed player P/bin/qvdemo it is P/share/qvdemo/demo, beside one in a
// build tree the repository's examples/demo; empty when neither is there.
std::string QVBundledDemoDir(const std::string& strExecutable);

// The same for this process (its executable as /proc/self/exe names it).
std::string QVBundledDemoDir();

}  // namespace qvdemo
