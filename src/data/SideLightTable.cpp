/*
 * Keeps twelve side-light slots and a selected index in one process-wide instance. EffectFileTable
 * drives loading and saving through the ReadSlots and WriteSlots overrides, and SetSelected and
 * ResetToDefaults write back at once through Save.
 */
#include "data/SideLightTable.h"

#include <pugixml.hpp>

#include "data/LenientNumber.h"

SideLightTable& SideLightTable::Instance() {
    static SideLightTable* table = new SideLightTable();  // lives until the process ends
    return *table;
}

SideLightTable::SideLightTable() : EffectFileTable(kSlotCount, kSlotCount, kFileLimits) { SetResetValues(); }

void SideLightTable::SetResetValues() {
    for (int i = 0; i < kSlotCount; ++i) {
        SideLightSlot& slot = slots_[i];
        slot.SetBrightness(i < 3 ? 4 : 7);
        // Bit 0 of the second byte set, bits 1..3 cleared, high nibble kept.
        slot.second = static_cast<std::uint8_t>((slot.second & 0xF0) | 0x01);
    }
    sel_ = 0;
}

void SideLightTable::ResetForTest() {
    ClearPath();
    // Slots are zeroed before SetResetValues, so the high nibble it keeps in the second byte
    // starts from zero, as in a freshly created instance.
    slots_.fill(SideLightSlot{});
    SetResetValues();
}

void SideLightTable::ReadSlots(std::int32_t sel, const std::vector<pugi::xml_node>& items) {
    sel_ = sel;
    for (size_t i = 0; i < items.size(); ++i) {
        std::uint8_t level =
            static_cast<std::uint8_t>(LenientNumber::UnsignedDecimal(items[i].attribute("brightness").value()) & 0x0Fu);
        // Only the low four bits count, and a value above 7 becomes 0: "13" gives 0, while "20"
        // masks to 4 and stays 4.
        if (level > 7) level = 0;
        slots_[i].SetBrightness(level);
    }
}

std::int32_t SideLightTable::WriteSlots(pugi::xml_node& root) const {
    for (const SideLightSlot& slot : slots_)
        root.append_child("item").append_attribute("brightness").set_value(static_cast<unsigned>(slot.Brightness()));
    return sel_;
}

SideLightSlot* SideLightTable::GetSlot(int index) {
    // SetSelected stores any value, so a selected index outside 0..11 also yields null here.
    if (index == -1) index = sel_;
    return index >= 0 && index < kSlotCount ? &slots_[index] : nullptr;
}

const SideLightSlot* SideLightTable::GetSlot(int index) const {
    return const_cast<SideLightTable*>(this)->GetSlot(index);
}

bool SideLightTable::SetSelected(int sel) {
    sel_ = sel;
    return Save();
}

bool SideLightTable::ResetToDefaults() {
    SetResetValues();
    return Save();
}
