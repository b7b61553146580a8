// "Light" objects. The base colours and the multiplier are kept by the
// light; the device light does not follow them.
#include "qvdemo/objects/scene/LightScriptObject.h"

#include <strings.h>

#include "qvdemo/objects/base/ScriptCalls.h"
#include "qvdemo/objects/scene/FiniteArguments.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvengine/scene/lightmanager.h"
#include "qvengine/scene/scene.h"

using namespace qvengine;

namespace {
TScriptObjectFactory<CLightScriptObject> g_LightFactory("Light", 13);

// The float nearest 1 / 255.
constexpr float kByteToColor = 0.003921569f;

// Maps 0 to the diffuse colour, 1 to the specular colour and any other value to the ambient
// colour. This is the order of the DIFFUSE, SPECULAR and AMBIENT enum and of the rows of
// m_ucColor, so which 2 picks Ambient.
D3DCOLORVALUE& ColorOf(D3DLIGHT9& light, int which) {
  return which == 0 ? light.Diffuse : which == 1 ? light.Specular : light.Ambient;
}
}  // namespace

CLightScriptObject::CLightScriptObject(int iTypeId) : CSceneObjScriptObject(iTypeId) {
  RegisterDataMember(&m_fMultiplier, Q3_FLT, "multiplier");
  // The rows follow m_ucColor's rows (diffuse, specular, ambient) and the columns are red, green
  // and blue, so "specg" names m_ucColor[1][1].
  static const char* const kNames[3][3] = {
      {"difr", "difg", "difb"}, {"specr", "specg", "specb"}, {"ambr", "ambg", "ambb"}};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 3; ++i) RegisterDataMember(&m_ucColor[c][i], Q3_BYTE, kNames[c][i]);
  RegisterFunction(&CLightScriptObject::FuncSetMultiplier, "setmultiplier to <flt>");
  // Each colour setter takes one int packed as 0x00RRGGBB, which SetColorEvent unpacks.
  RegisterFunction(&CLightScriptObject::FuncSetDiffuse, "setdiffuse to <int>");
  RegisterFunction(&CLightScriptObject::FuncSetSpecular, "setspecular to <int>");
  RegisterFunction(&CLightScriptObject::FuncSetAmbient, "setambient to <int>");
}

// Looks only among the scene's lights, comparing names without regard to case. The first match
// wins, and a handle the light manager does not know, or a missing manager, is passed over.
void CLightScriptObject::FuncGet() {
  const char* name = nullptr;
  CScene* scene = ReadGetArguments(&name);
  if (!scene) return;
  for (int handle : scene->LightList()) {
    CLight* light = g_pLightManager ? g_pLightManager->GetLight(static_cast<unsigned>(handle)) : nullptr;
    if (light && strcasecmp(light->GetObjectName(), name) == 0) return Select(light, scene);
  }
  // With no match, Select is not called, so an earlier selection stays in place.
  NotFound("ERROR: FuncGet failed. Could not get light '%s'", name);
}

// Scales each byte into the 0..1 range of the light's base colours. For example, 255 gives about
// 1.0 and 128 gives about 0.502.
void CLightScriptObject::ApplyLight() {
  // Only lights are selected by this type.
  auto* light = static_cast<CLight*>(Selected());
  // Selected() is null before a "get" and after the scene has loaded another file, so nothing is
  // written then.
  if (!light) return;
  light->m_fMultiplier = m_fMultiplier;
  for (int c = 0; c < 3; ++c) {
    D3DCOLORVALUE& color = ColorOf(light->BaseLight(), c);
    color.r = m_ucColor[c][0] * kByteToColor;
    color.g = m_ucColor[c][1] * kByteToColor;
    color.b = m_ucColor[c][2] * kByteToColor;
  }
}

// The light's values go in before the base rebuilds the transform, so "changetransform" carries
// the multiplier and colours along with position, scale and rotation.
int CLightScriptObject::ApplyTransform(void* p) {
  ApplyLight();
  return CSceneObjScriptObject::ApplyTransform(p);
}

void CLightScriptObject::FuncSetMultiplier() {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  const float multiplier = *static_cast<const float*>(arg->pAddress);
  // A NaN or infinite multiplier is turned away before anything is scheduled.
  if (!QVFiniteArgument("setmultiplier", "multiplier", multiplier)) return;
  // ActOrSchedule takes members of the base class, hence the cast; the event still runs on this
  // Light object.
  ActOrSchedule(static_cast<int (CSceneObjScriptObject::*)(void*)>(&CLightScriptObject::SetMultiplierEvent),
                NewParamBlock<float>(multiplier));
}

// Writes both the member and the selected light, so the change shows without waiting for
// ApplyTransform.
int CLightScriptObject::SetMultiplierEvent(void* p) {
  m_fMultiplier = *static_cast<float*>(p);
  if (auto* light = static_cast<CLight*>(Selected())) light->m_fMultiplier = m_fMultiplier;
  return 0;
}

void CLightScriptObject::SetColor(int which) {
  const qvscript::_sDataMember* arg = GetVM()->GetInstructionData();
  if (!arg) return;
  using Event = int (CSceneObjScriptObject::*)(void*);
  // Indexed by DIFFUSE, SPECULAR, AMBIENT; which only comes from the three inline wrappers, so it
  // is 0, 1 or 2.
  static const Event kEvents[3] = {static_cast<Event>(&CLightScriptObject::SetDiffuseEvent),
                                   static_cast<Event>(&CLightScriptObject::SetSpecularEvent),
                                   static_cast<Event>(&CLightScriptObject::SetAmbientEvent)};
  // The int is copied into its own block, so a scheduled event sees the value as it was at call
  // time.
  ActOrSchedule(kEvents[which], NewParamBlock<int>(*static_cast<const int*>(arg->pAddress)));
}

// The int is 0x00RRGGBB.
int CLightScriptObject::SetColorEvent(int which, void* p) {
  // For example, 0x00FF8000 gives red 255, green 128 and blue 0; the narrowing casts drop the top
  // byte.
  const unsigned value = static_cast<unsigned>(*static_cast<int*>(p));
  m_ucColor[which][0] = static_cast<unsigned char>(value >> 16);
  m_ucColor[which][1] = static_cast<unsigned char>(value >> 8);
  m_ucColor[which][2] = static_cast<unsigned char>(value);
  // Only the colour that changed is pushed into the light; the other two are left as they are.
  if (auto* light = static_cast<CLight*>(Selected())) {
    D3DCOLORVALUE& color = ColorOf(light->BaseLight(), which);
    color.r = m_ucColor[which][0] * kByteToColor;
    color.g = m_ucColor[which][1] * kByteToColor;
    color.b = m_ucColor[which][2] * kByteToColor;
  }
  return 0;
}
