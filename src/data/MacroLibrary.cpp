/*
 * Holds the macro groups and the recording dialog's configuration for macro.xml, and keeps each
 * change within kMaxGroups, kMaxSteps and kFileLimits. Loading reads the groups aside and replaces
 * them only when they fit; saving goes through ToLoadableXml, which checks the counts and the
 * serialized text against the limits Load parses with. Numbers are written as unsigned decimal and
 * read back through ReadInt, which returns the same 32-bit value.
 */
#include "data/MacroLibrary.h"

#include <algorithm>

#include "data/LenientNumber.h"
#include "data/XmlFile.h"

namespace {

std::int32_t ReadInt(const pugi::xml_node& node, const char* name) {
    // Reinterprets the unsigned value as signed, so a step state of -1, written by AppendGroup as
    // 4294967295, reads back as -1.
    return static_cast<std::int32_t>(LenientNumber::UnsignedDecimal(node.attribute(name).value()));
}

}  // namespace

MacroLibrary& MacroLibrary::Instance() {
    static MacroLibrary* library = new MacroLibrary();  // lives until the process ends
    return *library;
}

void MacroLibrary::ResetForTest() {
    path_.clear();
    ResetToDefaults();
}

bool MacroLibrary::Load(const std::string& path) {
    if (path.empty()) return false;
    // The path is stored before the read, so a failed load still leaves Save pointed at it.
    path_ = path;
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kFileLimits.maxBytes)) return false;
    return LoadFromBuffer(bytes);
}

bool MacroLibrary::LoadFromBuffer(std::string_view xml) {
    pugi::xml_document doc;
    if (!ParseXml(doc, xml, pugi::encoding_utf8, kFileLimits)) return false;

    // Read aside first: a file beyond the limits leaves the library as it was.
    std::vector<MacroGroup> groups;
    std::size_t steps = 0;
    // Only children of a top-level "macro" count; each element child is a group and each of its
    // element children a step, whatever their names.
    for (pugi::xml_node g = doc.child("macro").first_child(); g; g = g.next_sibling()) {
        if (g.type() != pugi::node_element) continue;
        MacroGroup group;
        for (pugi::xml_node s = g.first_child(); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element) continue;
            group.steps.push_back(ReadStep(s));
        }
        group.name = g.attribute("name").value();
        steps += group.steps.size();
        groups.push_back(std::move(group));
    }
    // Returning here leaves both groups_ and config_ unchanged, since the configuration is read
    // only afterwards.
    if (groups.size() > kMaxGroups || steps > kMaxSteps) return false;
    groups_ = std::move(groups);

    // Without a "config" element the current choices stay; with one, every
    // absent attribute reads as 0.
    if (const pugi::xml_node c = doc.child("config")) {
        config_.type = ReadInt(c, "type");
        config_.repeat = ReadInt(c, "repeat");
        config_.mode = ReadInt(c, "mode");
        config_.delay = ReadInt(c, "delay");
        config_.media = ReadInt(c, "media");
        config_.function = ReadInt(c, "function");
        config_.group = ReadInt(c, "group");
        config_.skcode = ReadInt(c, "skcode");
        config_.play = ReadInt(c, "play");
    }
    return true;
}

std::string MacroLibrary::ToXml() const {
    pugi::xml_document doc;
    pugi::xml_node c = doc.append_child("config");
    c.append_attribute("type").set_value(config_.type);
    c.append_attribute("repeat").set_value(config_.repeat);
    c.append_attribute("mode").set_value(config_.mode);
    c.append_attribute("delay").set_value(config_.delay);
    c.append_attribute("media").set_value(config_.media);
    c.append_attribute("function").set_value(config_.function);
    c.append_attribute("group").set_value(config_.group);
    c.append_attribute("skcode").set_value(config_.skcode);
    c.append_attribute("play").set_value(config_.play);

    pugi::xml_node macro = doc.append_child("macro");
    for (const MacroGroup& group : groups_) AppendGroup(macro, group);
    return XmlToString(doc);
}

MacroStep MacroLibrary::ReadStep(const pugi::xml_node& item) {
    MacroStep step;
    step.code = ReadInt(item, "code");
    step.state = ReadInt(item, "state");
    step.delay = ReadInt(item, "delay");
    step.name = item.attribute("name").value();
    return step;
}

void MacroLibrary::AppendGroup(pugi::xml_node& parent, const MacroGroup& group) {
    pugi::xml_node g = parent.append_child("group");
    g.append_attribute("name").set_value(group.name.c_str());
    for (const MacroStep& step : group.steps) {
        pugi::xml_node item = g.append_child("item");
        item.append_attribute("code").set_value(static_cast<std::uint32_t>(step.code));
        item.append_attribute("state").set_value(static_cast<std::uint32_t>(step.state));
        item.append_attribute("delay").set_value(static_cast<std::uint32_t>(step.delay));
        item.append_attribute("name").set_value(step.name.c_str());
    }
}

bool MacroLibrary::ToLoadableXml(std::string& xml) const {
    // Counts are checked first, so an oversized library is refused without being serialized.
    if (groups_.size() > kMaxGroups || StepCount() > kMaxSteps) return false;
    xml = ToXml();
    return WithinXmlLimits(xml, kFileLimits);
}

bool MacroLibrary::Save() const {
    std::string xml;
    return ToLoadableXml(xml) && ReplaceFileAtomically(path_, xml);
}

bool MacroLibrary::WithinLimits() const {
    std::string xml;
    return ToLoadableXml(xml);
}

bool MacroLibrary::HasRoomFor(std::size_t groups, std::size_t steps) const {
    // std::min keeps the subtraction from wrapping when Groups() has been used to go past a limit;
    // the room then reads as 0. With 998 groups, 2 more fit and 3 do not.
    return groups <= kMaxGroups - std::min(groups_.size(), kMaxGroups) &&
           steps <= kMaxSteps - std::min(StepCount(), kMaxSteps);
}

void MacroLibrary::ResetToDefaults() {
    config_ = MacroRecordConfig{};
    groups_.clear();
}

bool MacroLibrary::AddGroup() {
    if (!HasRoomFor(1, 0)) return false;
    // Starts at the group count: with "Group 1" and "Group 2" held, n begins at 2, finds it taken
    // and picks "Group 3"; at most groups_.size() names are taken, so the loop ends.
    for (size_t n = groups_.size();; ++n) {
        const std::string candidate = "Group " + std::to_string(n);
        bool taken = false;
        for (const MacroGroup& group : groups_) taken = taken || group.name == candidate;
        if (!taken) {
            groups_.push_back(MacroGroup{candidate, {}});
            return Save();
        }
    }
}

bool MacroLibrary::DeleteGroup(int index) {
    // The unsigned cast turns a negative index into a large one, so the same test rejects it.
    if (static_cast<unsigned>(index) >= groups_.size()) return false;
    groups_.erase(groups_.begin() + index);
    // The result of Save is not passed on; true means only that the group was removed.
    Save();
    return true;
}

bool MacroLibrary::RenameGroup(int index, const std::string& name) {
    if (static_cast<unsigned>(index) >= groups_.size()) return false;
    MacroGroup& group = groups_[static_cast<size_t>(index)];
    // An unchanged name returns false without saving.
    if (group.name == name) return false;
    group.name = name;
    Save();
    return true;
}

bool MacroLibrary::AddStep(MacroGroup& group, const MacroStep& step) {
    // The room check counts steps across the whole library, not just this group; the caller saves.
    if (!HasRoomFor(0, 1)) return false;
    group.steps.push_back(step);
    return true;
}

bool MacroLibrary::AddStep(int groupIndex, const MacroStep& step) {
    MacroGroup* group = GetGroup(groupIndex);
    return group && AddStep(*group, step);
}

std::size_t MacroLibrary::StepCount() const {
    std::size_t steps = 0;
    for (const MacroGroup& group : groups_) steps += group.steps.size();
    return steps;
}

MacroGroup* MacroLibrary::GetGroup(int index) {
    return static_cast<unsigned>(index) < groups_.size() ? &groups_[static_cast<size_t>(index)] : nullptr;
}
