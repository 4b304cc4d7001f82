#include "data/EffectFileTable.h"

#include "data/LenientNumber.h"
#include "data/XmlFile.h"

bool EffectFileTable::Load(const std::string& path) {
    if (path.empty()) return false;
    path_ = path;  // also when what follows fails: later saves go to this file
    std::string bytes;
    if (!ReadFileBytes(path, bytes, limits_.maxBytes)) {
        ResetToDefaults();
        return false;
    }
    return LoadFromBuffer(bytes);
}

bool EffectFileTable::LoadFromBuffer(std::string_view xml) {
    pugi::xml_document doc;
    if (!ParseXml(doc, xml, pugi::encoding_utf8, limits_)) {
        ResetToDefaults();
        return false;
    }
    // Without an "effect" root (an empty file included) sel reads as 0 and no
    // slot is read.
    const pugi::xml_node root = doc.child("effect");
    const std::uint32_t sel = LenientNumber::UnsignedDecimal(root.attribute("sel").value());
    std::vector<pugi::xml_node> items;
    for (pugi::xml_node item = root.first_child(); item && static_cast<int>(items.size()) < slotCount_;
         item = item.next_sibling())
        if (item.type() == pugi::node_element) items.push_back(item);
    ReadSlots(sel > static_cast<std::uint32_t>(maxSel_) ? 0 : static_cast<std::int32_t>(sel), items);
    return true;
}

std::string EffectFileTable::ToXml() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("effect");
    pugi::xml_attribute sel = root.append_attribute("sel");  // first, before the items
    sel.set_value(WriteSlots(root));
    return XmlToString(doc);
}

bool EffectFileTable::Save() const { return ReplaceFileAtomically(path_, ToXml()); }
