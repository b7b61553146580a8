// qv3dd: the author's tool for 3dd scene files: lists them and converts
// models from the formats modelling packages export.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/ToolFile.h"
#include "tools/qv3dd/Converter.h"
#include "tools/qv3dd/Dumper.h"

namespace {

// Printed to standard output for --help or -h. On any usage error it is printed to standard error
// instead, after the message.
const char kHelp[] =
    "usage: qv3dd dump SCENE.3dd\n"
    "       qv3dd convert MODEL -o SCENE.3dd [--no-camera] [--no-light]\n"
    "\n"
    "dump     lists the chunk tree of a 3dd file, then what the player makes of it:\n"
    "         materials with colours and maps, objects with their parents, meshes with\n"
    "         vertex and face counts, cameras, lights, and each track's key kind, count,\n"
    "         first and last key. A damaged file is listed as far as it is sound, then\n"
    "         the fault is named with its offset and the exit status is 1.\n"
    "\n"
    "convert  reads glTF 2.0 (.gltf, .glb), OBJ, FBX, Collada (.dae) and 3DS models and\n"
    "         writes a 3dd scene: the node hierarchy, meshes (positions, normals, texture\n"
    "         coordinates and vertex colours per corner), materials with their diffuse,\n"
    "         opacity and normal maps (embedded images are written beside the scene as\n"
    "         SCENE_N.png or .jpg, other images copied beside it if they lie inside the\n"
    "         model's folder; one outside it is refused with a warning and its map left\n"
    "         out), skins (at most 256\n"
    "         bones: a skin names its bones in one byte), cameras with targets, lights,\n"
    "         and position, rotation and scale keys: linear keys stay linear, step keys\n"
    "         become pairs of linear keys at one time, cubic-spline position keys become\n"
    "         Bezier keys (rotation and scale ones linear keys). All animations share the\n"
    "         scene's one timeline, times in milliseconds. What a 3dd file cannot hold\n"
    "         (second texture-coordinate sets, morph targets, PBR parameters beyond a\n"
    "         diffuse colour and maps, fields of view, light ranges and cones) is dropped\n"
    "         with one warning line each on standard error.\n"
    "\n"
    "         A model without a camera gets 'DefaultCamera', which frames the whole model\n"
    "         from the front (from the source's +z), and a model without lights gets\n"
    "         'DefaultLight', a white directional light from over the camera's shoulder;\n"
    "         --no-camera and --no-light leave them out.\n"
    "\n"
    "Coordinates: the source is read right-handed with y up and the viewer looking\n"
    "down -z (glTF's convention; assimp brings the other formats to it). The player is\n"
    "left-handed, y up, looking down +z, so every position becomes (x, y, -z), every\n"
    "rotation quaternion (x, y, z, w) becomes (-x, -y, z, w) and matrices are mirrored\n"
    "the same way. The mirror keeps the model's look: what faced the source's viewer\n"
    "faces the player's, front faces stay front faces (the player turns the winding\n"
    "back when it loads), and texture coordinates keep their images upright.\n";

// Reads the whole file first. If the read fails, the reason is printed and the status is 1.
// Otherwise the status is whatever the dumper returns.
int Dump(const char* path) {
  std::vector<uint8_t> file;
  std::string reason;
  if (!QVToolReadFile(path, file, reason)) {
    std::cerr << "qv3dd: " << path << ": " << reason << "\n";
    return 1;
  }
  qv3dd::C3ddDumper dumper(std::cout);
  return dumper.Dump(file);
}

// Arguments are parsed from argv[2] on. A repeated -o keeps the last path. A second word that does
// not start with '-' is refused as unknown. A trailing "-o" with nothing after it falls through to
// the unknown-argument branch, so "convert m.gltf -o" reports '-o' and exits with 2.
int Convert(int argc, char** argv) {
  std::string input, output;
  qv3dd::_sConvertOptions options;
  for (int i = 2; i < argc; ++i) {
    if (!strcmp(argv[i], "-o") && i + 1 < argc) {
      output = argv[++i];
    } else if (!strcmp(argv[i], "--no-camera")) {
      options.bNoCamera = true;
    } else if (!strcmp(argv[i], "--no-light")) {
      options.bNoLight = true;
    } else if (input.empty() && argv[i][0] != '-') {
      input = argv[i];
    } else {
      std::cerr << "qv3dd: unknown argument '" << argv[i] << "'\n" << kHelp;
      return 2;
    }
  }
  // Both a model and -o are required; without either the status is 2, the usage status.
  if (input.empty() || output.empty()) {
    std::cerr << kHelp;
    return 2;
  }
  qv3dd::CConverter converter(std::cerr);
  // Any nonzero result prints the converter's Error() text and gives status 1.
  if (converter.Convert(input, output, options) != 0) {
    std::cerr << "qv3dd: " << converter.Error() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

// Exit statuses are 0 for help or success, 1 for a failed dump or conversion and 2 for bad usage.
// dump needs exactly one path: "qv3dd dump a b" prints the help and returns 2.
int main(int argc, char** argv) {
  if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
    std::cout << kHelp;
    return 0;
  }
  if (argc == 3 && !strcmp(argv[1], "dump")) return Dump(argv[2]);
  if (argc >= 2 && !strcmp(argv[1], "convert")) return Convert(argc, argv);
  std::cerr << kHelp;
  return 2;
}
