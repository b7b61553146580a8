// The script functions "bitmap" and "Animation" share: sizing to the screen
// ("widthToScreen", "heightToScreen", "fitToScreen") and blending by name
// ("setsrcblendmode to", "setdstblendmode to", "setblendop to"). Each acts at
// once or at its time on the timeline through the type's own timeline calls.
#pragma once

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/images/BlendNames.h"

#include <utility>

// T provides, as timeline calls (int (T::*)(void*)), WidthToScreen,
// HeightToScreen, and SetSrcBlend, SetDstBlend, SetBlendOp taking the D3D
// value as an int parameter; it befriends this template.
template <class T>
struct TScreenImageFunctions {
  using Handler = void (*)(CScriptObject*);

  static T* Self(CScriptObject* p) { return static_cast<T*>(p); }
  static void WidthToScreen(CScriptObject* p) { QVActOrSchedule(Self(p), &T::WidthToScreen, nullptr); }
  static void HeightToScreen(CScriptObject* p) { QVActOrSchedule(Self(p), &T::HeightToScreen, nullptr); }
  static void FitToScreen(CScriptObject* p) {
    WidthToScreen(p);
    HeightToScreen(p);
  }
  // A name that is no blend value sets the last error and changes nothing.
  static void SetByName(CScriptObject* p, int value, int (T::*pfn)(void*)) {
    if (QVBlendNameFound(value)) QVActOrSchedule(Self(p), pfn, QVIntParam(value));
  }
  static const char* Name(CScriptObject* p) { return QVArgText(p->GetVM()->GetInstructionData()); }
  static void SetSrcBlend(CScriptObject* p) { SetByName(p, QVBlendFactorByName(Name(p)), &T::SetSrcBlend); }
  static void SetDstBlend(CScriptObject* p) { SetByName(p, QVBlendFactorByName(Name(p)), &T::SetDstBlend); }
  static void SetBlendOp(CScriptObject* p) { SetByName(p, QVBlendOpByName(Name(p)), &T::SetBlendOp); }

  // The functions in their registration order, after the type's own.
  static constexpr std::pair<const char*, Handler> kFunctions[] = {
      {"widthToScreen", &WidthToScreen},
      {"heightToScreen", &HeightToScreen},
      {"fitToScreen", &FitToScreen},
      {"setsrcblendmode to <arg>", &SetSrcBlend},
      {"setdstblendmode to <arg>", &SetDstBlend},
      {"setblendop to <arg>", &SetBlendOp},
  };
};
