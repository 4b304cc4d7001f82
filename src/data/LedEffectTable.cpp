/*
 * Keeps the twenty lighting slots and the selected index for ledeffect.xml, while EffectFileTable
 * reads and writes the file's shape through ReadSlots and WriteSlots. One mutex guards slots and
 * selection; each public change updates memory under it, releases it, then calls Save, which
 * reaches WriteSlots and takes the mutex again.
 */
#include "data/LedEffectTable.h"

#include <pugixml.hpp>

#include "data/LenientNumber.h"

namespace {

std::uint8_t LowByte(const pugi::xml_attribute& a) {
    // Keeps only the low eight bits: "261" reads as 5 and "260" as 4.
    return static_cast<std::uint8_t>(LenientNumber::UnsignedDecimal(a.value()) & 0xFFu);
}

}  // namespace

LedEffectTable& LedEffectTable::Instance() {
    static LedEffectTable* table = new LedEffectTable();  // lives until the process ends
    return *table;
}

LedEffectTable::LedEffectTable() : EffectFileTable(kSlotCount, kNoSelection, kFileLimits) { SetResetValues(); }

void LedEffectTable::SetResetValues() {
    slots_.fill(LedEffectSlot{5, 0, 0, 0});
    sel_ = kNoSelection;
}

void LedEffectTable::ResetForTest() {
    std::lock_guard lock(mutex_);
    ClearPath();
    SetResetValues();
}

void LedEffectTable::ReadSlots(std::int32_t sel, const std::vector<pugi::xml_node>& items) {
    std::lock_guard lock(mutex_);
    sel_ = sel;
    // The base passes at most kSlotCount elements, so i names a slot; slots past the last element
    // keep their values.
    for (size_t i = 0; i < items.size(); ++i) {
        const pugi::xml_node& item = items[i];
        LedEffectSlot& slot = slots_[i];
        slot.speed = LowByte(item.attribute("speed"));
        slot.brightness = LowByte(item.attribute("brightness"));
        slot.deriction = LowByte(item.attribute("deriction"));
        const pugi::xml_attribute selection = item.attribute("selection");
        slot.selection = selection ? LowByte(selection) : 1;
        // Out-of-range values are handled differently: speed 9 becomes 4 and brightness 7 becomes
        // 5, but deriction 2 falls back to 0.
        if (slot.speed > 4) slot.speed = 4;
        if (slot.brightness > 5) slot.brightness = 5;
        if (slot.deriction > 1) slot.deriction = 0;
    }
}

std::int32_t LedEffectTable::WriteSlots(pugi::xml_node& root) const {
    std::lock_guard lock(mutex_);
    for (const LedEffectSlot& slot : slots_) {
        pugi::xml_node item = root.append_child("item");
        item.append_attribute("speed").set_value(static_cast<unsigned>(slot.speed));
        item.append_attribute("brightness").set_value(static_cast<unsigned>(slot.brightness));
        item.append_attribute("deriction").set_value(static_cast<unsigned>(slot.deriction));
        item.append_attribute("selection").set_value(static_cast<unsigned>(slot.selection));
    }
    return sel_;
}

LedEffectSlot* LedEffectTable::SlotLocked(int index) {
    // -1 follows the selection, so after a reset (sel 20) or a stored out-of-range selection it
    // gives null.
    if (index == -1) index = sel_;
    return index >= 0 && index < kSlotCount ? &slots_[static_cast<size_t>(index)] : nullptr;
}

LedEffectSlot* LedEffectTable::GetSlot(int index) {
    std::lock_guard lock(mutex_);
    return SlotLocked(index);
}

const LedEffectSlot* LedEffectTable::GetSlot(int index) const {
    // The const overload reuses the locking one; its pointer is used after the lock is released,
    // unlike CopySlot's copy.
    return const_cast<LedEffectTable*>(this)->GetSlot(index);
}

std::optional<LedEffectSlot> LedEffectTable::CopySlot(int index) const {
    std::lock_guard lock(mutex_);
    if (const LedEffectSlot* slot = const_cast<LedEffectTable*>(this)->SlotLocked(index)) return *slot;
    return std::nullopt;
}

bool LedEffectTable::StoreSlot(int index, const LedEffectSlot& value) {
    {
        std::lock_guard lock(mutex_);
        LedEffectSlot* slot = SlotLocked(index);
        if (!slot) return false;
        *slot = value;
    }
    // The lock must be released before Save, because WriteSlots takes the same non-recursive mutex
    // and would otherwise block forever.
    return Save();
}

int LedEffectTable::GetSelected() const {
    std::lock_guard lock(mutex_);
    return sel_;
}

bool LedEffectTable::SetSelected(int sel) {
    {
        std::lock_guard lock(mutex_);
        sel_ = sel;
    }
    return Save();
}

bool LedEffectTable::ResetToDefaults() {
    {
        std::lock_guard lock(mutex_);
        SetResetValues();
    }
    return Save();
}
