// One short sound of the board.
#include "board_control/simple_sound.h"

#include <string>

#include "platform/base/text.h"

namespace {

// Longest folder or file name handed to the loader, in characters.
constexpr std::size_t kMaxWide = 260;

std::u16string Wide(const char* text)
{
    std::u16string w = platform::Cp936ToUtf16(text ? text : "");
    if (w.size() > kMaxWide) w.resize(kMaxWide);
    return w;
}

}  // namespace

CSimpleSound::~CSimpleSound()
{
    if (m_pSegment) m_pSegment->Release();
}

void CSimpleSound::Load(const char* folder, const char* file, IDirectMusicLoader8* loader)
{
    if (m_pSegment || !loader || !file) return;
    const std::u16string wideFolder = Wide(folder), wideFile = Wide(file);
    loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideFolder.c_str(), FALSE);
    void* segment = nullptr;
    if (SUCCEEDED(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, wideFile.c_str(),
                                             &segment)))
        m_pSegment = static_cast<IDirectMusicSegment8*>(segment);
}

void CSimpleSound::Play(IDirectMusicPerformance8* performance)
{
    if (!m_bEnabled || !m_pSegment || !performance) return;
    // A segment's repeat count is the number of plays after the first: 0 plays each sound once.
    m_pSegment->SetRepeats(0);
    m_pSegment->Download(performance);
    performance->PlaySegmentEx(m_pSegment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr);
}
