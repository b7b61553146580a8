// What assimp does not report of a glTF file's animations: each sampler's
// interpolation (linear, step, cubic spline) and the cubic splines' tangents.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "tools/qv3dd/Converter.h"

namespace qv3dd {

// Fills `out` by (node name, path); 0, or 1 with `error` set when the file
// cannot be read this way.
int ReadGltfInterpolations(const std::string& path,
                           std::map<std::pair<std::string, std::string>, _sPathInterpolation>& out, std::string& error);

}  // namespace qv3dd
