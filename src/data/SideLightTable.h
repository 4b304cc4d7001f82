#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/EffectFileTable.h"
#include "data/SideLightSlot.h"
#include "data/XmlLimits.h"

// The side-light settings, kept in sidemodel.xml. UI thread only.
class SideLightTable final : public EffectFileTable {
public:
    static constexpr int kSlotCount = 12;
    // Twelve short lines; a larger file is broken (see LedEffectTable).
    static constexpr XmlLimits kFileLimits{64u << 10, 1024, 4096};

    static SideLightTable& Instance();

    SideLightTable();
    SideLightTable(const SideLightTable&) = delete;
    SideLightTable& operator=(const SideLightTable&) = delete;

    // Load, LoadFromBuffer, Save, ToXml and Path: see EffectFileTable.

    // -1 gives the selected slot; anything outside 0..11 gives null.
    SideLightSlot* GetSlot(int index);
    const SideLightSlot* GetSlot(int index) const;
    int GetSelected() const { return sel_; }
    bool SetSelected(int sel);
    // Level 4 for slots 0..2, 7 for the rest; second byte's low nibble 1; sel 0; saves.
    bool ResetToDefaults() override;

    // Back to the freshly created state: reset values, no path.
    void ResetForTest();

private:
    void ReadSlots(std::int32_t sel, const std::vector<pugi::xml_node>& items) override;
    std::int32_t WriteSlots(pugi::xml_node& root) const override;
    void SetResetValues();

    std::array<SideLightSlot, kSlotCount> slots_{};
    std::int32_t sel_ = 0;
};
