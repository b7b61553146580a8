// "tune": the music of a demo.
#include "qvdemo/objects/music/FMODScriptObject.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/music/DemoClock.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"

using namespace qvcommon;

namespace {

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosLoadNotAText = 165;     // "load" of something that is no text
constexpr int kPosNoFileName = 229;       // loading without a file name
constexpr int kPosNoStream = 339;         // the stream could not be made
constexpr int kPosContinueNothing = 534;  // "continue at" without music

TScriptObjectFactory<CFMODScriptObject> g_TuneFactory("tune", 5);

// The flags the player loads with: modules loop; compressed streams seek to
// the sample.
constexpr DWORD kModuleFlags = BASS_MUSIC_FT2MOD | BASS_SAMPLE_LOOP;
constexpr DWORD kStreamFlags = BASS_MP3_SETPOS;

// The text after the last full stop, searched from the second-to-last
// character towards the front (a trailing dot is never the one); the whole
// name when there is none. Upper case.
std::string Extension(const char* szName) {
  const size_t nLength = std::strlen(szName);
  std::string sExtension = szName;
  for (size_t i = nLength >= 2 ? nLength - 1 : 0; i-- > 0;) {
    if (szName[i] == '.') {
      sExtension = szName + i + 1;
      break;
    }
  }
  for (char& c : sExtension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return sExtension;
}

bool IsModule(const char* szName) {
  static const char* const kModules[] = {"MOD", "S3M", "XM", "IT", "MID", "RMI", "SGT"};
  const std::string sExtension = Extension(szName);
  for (const char* szModule : kModules) {
    if (sExtension == szModule) return true;
  }
  return false;
}

}  // namespace

CFMODScriptObject::CFMODScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  m_szName[0] = '\0';
  CFMODScriptObject::RegisterDataMembers();
  CFMODScriptObject::RegisterFunctions();
}

CFMODScriptObject::~CFMODScriptObject() {
  if (m_hStream) BASS_StreamFree(m_hStream);
  if (m_hMusic) BASS_MusicFree(m_hMusic);
  // The clock must not go on naming a channel that is gone.
  if (g_hMusicChannel != 0 && (g_hMusicChannel == m_hStream || g_hMusicChannel == m_hMusic)) g_hMusicChannel = 0;
}

void CFMODScriptObject::RegisterDataMembers() { RegisterDataMember(m_szName, Q3_ARG, "name", sizeof(m_szName)); }

void CFMODScriptObject::RegisterFunctions() {
  RegisterFunction(&CFMODScriptObject::FuncPlay, "play");
  RegisterFunction(&CFMODScriptObject::FuncLoad, "load <arg>");
  RegisterFunction(&CFMODScriptObject::FuncContinueAt, "continue at ms <arg>");
  RegisterFunction(&CFMODScriptObject::FuncStop, "stop");
}

void CFMODScriptObject::FuncPlay() {
  CVM* pVM = GetVM();
  if (pVM->m_iTimeOffset >= 0) {
    pVM->GetEventManager()->EventOnce(m_ucLayer, static_cast<CClass*>(this),
                                      static_cast<QVEventFunction>(&CFMODScriptObject::Play),
                                      static_cast<unsigned long>(pVM->m_iTimeOffset), nullptr);
    return;
  }
  if (Play(nullptr) != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Unable to play tune %s(%d)", "FMODScriptObject", 416);
  }
}

void CFMODScriptObject::FuncLoad() {
  const qvscript::_sDataMember* pArgument = GetVM()->GetInstructionData();
  if (!pArgument) return;
  if (pArgument->iType != Q3_ARG) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    _QVSetErrorPos("FMODScriptObject", kPosLoadNotAText);
    return;
  }
  const char* szName = static_cast<const char*>(pArgument->pAddress);
  if (std::strlen(szName) >= sizeof(m_szName)) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("tune: The file name '%.40s...' is longer than %d characters.", szName,
                                    static_cast<int>(sizeof(m_szName)) - 1);
    return;
  }
  std::strcpy(m_szName, szName);
  Load();
}

void CFMODScriptObject::FuncContinueAt() {
  int iMs = 0;
  if (ReadArgumentNumber(GetVM()->GetInstructionData(), &iMs)) Seek(iMs);
}

void CFMODScriptObject::FuncStop() {
  if (m_hMusic)
    BASS_ChannelStop(m_hMusic);
  else if (m_hStream)
    BASS_ChannelStop(m_hStream);
}

bool CFMODScriptObject::LoadFileInto(CMemBlock& block) {
  CMemBlock* pLoaded = QVLoadFile(m_szName, true);
  if (!pLoaded) {
    QVPrintLastError();
    QVResetLastError();
    return false;
  }
  // The block takes the bytes over; the library's block lets go of them
  // without freeing them.
  block = *pLoaded;
  pLoaded->SetManagedMode(false);
  pLoaded->Open(nullptr, "memoryblock", 0);
  return true;
}

int CFMODScriptObject::Load() {
  if (m_szName[0] == '\0') {
    QVSetLastError(QV_ERR_EMPTY_STRING);
    _QVSetErrorPos("FMODScriptObject", kPosNoFileName);
    return 1;
  }
  if (IsModule(m_szName)) {
    if (m_hMusic) {
      BASS_MusicFree(m_hMusic);
      m_hMusic = 0;
    }
    if (!LoadFileInto(m_MusicBlock)) return 1;
    m_hMusic = BASS_MusicLoad(TRUE, m_MusicBlock.GetPtr(), 0, static_cast<DWORD>(m_MusicBlock.GetSize()), kModuleFlags);
    if (!m_hMusic) {
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("Loading a module from memory failed. %s(%d)", "FMODScriptObject", 393);
      return 1;
    }
    g_hMusicChannel = m_hMusic;
    return 0;
  }
  if (m_hStream) {
    BASS_StreamFree(m_hStream);
    m_hStream = 0;
  }
  if (!LoadFileInto(m_StreamBlock)) return 1;
  m_hStream =
      BASS_StreamCreateFile(TRUE, m_StreamBlock.GetPtr(), 0, static_cast<DWORD>(m_StreamBlock.GetSize()), kStreamFlags);
  if (!m_hStream) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("FMODScriptObject", kPosNoStream);
    return 1;
  }
  g_hMusicChannel = m_hStream;
  return 0;
}

int CFMODScriptObject::Play(void*) {
  for (;;) {
    if (m_hStream) {
      BASS_StreamPlay(m_hStream, FALSE, 0);
      return 0;
    }
    if (m_hMusic) {
      BASS_MusicPlay(m_hMusic);
      return 0;
    }
    if (Load() != 0) return 1;
  }
}

void CFMODScriptObject::Seek(int iMs) {
  if (m_hStream) {
    const float fSeconds = static_cast<float>(iMs * 0.001);
    BASS_ChannelSetPosition(m_hStream, BASS_ChannelSeconds2Bytes(m_hStream, fSeconds));
    return;
  }
  if (m_hMusic) {
    // The module "seconds" position: low word the second, high word
    // 0xFFFF, sign-extended to 64 bits.
    const auto iSeconds = static_cast<int>(std::trunc(iMs * 0.001 + 0.5));
    const DWORD dwLow = 0xFFFF0000u | (static_cast<DWORD>(iSeconds) & 0xFFFFu);
    BASS_ChannelSetPosition(m_hMusic, (static_cast<QWORD>(0xFFFFFFFFu) << 32) | dwLow);
    return;
  }
  QVSetLastError(QV_ERR_NULL_POINTER);
  _QVSetErrorPos("FMODScriptObject", kPosContinueNothing);
}
