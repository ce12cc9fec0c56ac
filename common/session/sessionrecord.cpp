#include "common/session/sessionrecord.h"

#include "platform/text/strings.h"

TFData* FData = nullptr;
TFParams* FParams = nullptr;

void SlotQueue::Post(const std::string& value) {
    if (!value.empty()) items_.push_back(value);
}

std::string SlotQueue::Front() const { return items_.empty() ? std::string() : items_.front(); }

std::string SlotQueue::Take() {
    if (items_.empty()) return {};
    std::string value = std::move(items_.front());
    items_.pop_front();
    return value;
}

TFData::TFData() = default;

bool TFData::DebugOn() const { return LowerCase(SwitchArgSlot) == "-d"; }

TFParams::TFParams()
    : MChildCap{"MChildCap"},
      MConfigDSN{"MConfigDSN"},
      MDataSrc{"MDataSrc"},
      MClient{"MClient"},
      MHelp{"MHelp"},
      MOther{"MOther"},
      MMsg{"MMsg"},
      MModule{"MModule"},
      MMisc{"MMisc"},
      MRepo{"MRepo"},
      MPopup{"MPopup"},
      MRunning{"MRunning"},
      MChildCounts{"MChildCounts"},
      REClip{"REClip"} {
    LBEnvType.SetSorted(true);
    LBDSN.SetSorted(true);
}

std::string SessionInstallDir() { return FData ? FData->InstallDirSlot : std::string(); }
