// Reading a tool's input file whole, with the system's reason when it cannot
// be read (a folder, no permission, missing), for the message
// "TOOL: FILE: reason" every tool gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file into bytes; false with the reason ("Is a directory") when
// it cannot be read.
bool QVToolReadFile(const std::string& strPath, std::vector<uint8_t>& bytes, std::string& strReason);
