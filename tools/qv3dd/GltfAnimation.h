// What the converter reads of a glTF file itself: what assimp does not report
// of its animations (each sampler's interpolation, linear, step or cubic
// spline, and the cubic splines' tangents), and how deep its nodes go before
// assimp walks them.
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

// The longest chain of nodes that the file's "children" lists make, counted
// up to limit + 1 (a longer chain, or a loop, gives limit + 1); 0, or 1
// with `error` set when the file cannot be read this way.
int ReadGltfNodeDepth(const std::string& path, int limit, int& depth, std::string& error);

}  // namespace qv3dd
