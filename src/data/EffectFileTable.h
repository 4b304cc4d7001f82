#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/XmlLimits.h"

namespace pugi {
class xml_node;
}

// What ledeffect.xml and sidemodel.xml have in common: a root "effect" whose
// "sel" names the selected effect, and one child per effect slot, read in
// document order whatever its name and written as "item". This base reads,
// resets and writes that shape; each table supplies only its slots' fields.
class EffectFileTable {
public:
    EffectFileTable(const EffectFileTable&) = delete;
    EffectFileTable& operator=(const EffectFileTable&) = delete;

    // Stores the path and reads the file. A file that cannot be read or parsed
    // is replaced by the reset values at once and false is returned.
    bool Load(const std::string& path);
    // The same rules for a document in memory (the reset is saved to the
    // stored path, if any).
    bool LoadFromBuffer(std::string_view xml);
    // Rewrites the whole file atomically; false when it could not be written.
    bool Save() const;
    std::string ToXml() const;
    const std::string& Path() const { return path_; }

    // Sets the table's reset values and saves.
    virtual bool ResetToDefaults() = 0;

protected:
    // slotCount: children read at most; a "sel" above maxSel (as an unsigned
    // number) reads as 0.
    EffectFileTable(int slotCount, std::int32_t maxSel, const XmlLimits& limits)
        : slotCount_(slotCount), maxSel_(maxSel), limits_(limits) {}
    ~EffectFileTable() = default;

    // A parsed file: the selected index after its clamp, and the slot elements
    // (at most slotCount, in document order). Slots without an element keep
    // their values.
    virtual void ReadSlots(std::int32_t sel, const std::vector<pugi::xml_node>& items) = 0;
    // Appends one "item" per slot to the root, in slot order, and returns the
    // selected index; both are taken together.
    virtual std::int32_t WriteSlots(pugi::xml_node& root) const = 0;

    void ClearPath() { path_.clear(); }

private:
    const int slotCount_;
    const std::int32_t maxSel_;
    const XmlLimits limits_;
    std::string path_;
};
