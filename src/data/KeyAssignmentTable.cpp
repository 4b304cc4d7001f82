/*
 * Holds the key assignment records as an immutable list behind a shared pointer and replaces the
 * whole list on every change, so a reader's Snapshot stays consistent with no lock held while it
 * is used. Every changing method takes changeMutex_, builds the next list aside, checks it with
 * WithinLimits and only then swaps it in through Publish under stateMutex_, which also guards the
 * path. Where both locks are taken, changeMutex_ comes first.
 */
#include "data/KeyAssignmentTable.h"

#include "data/LenientNumber.h"
#include "data/XmlFile.h"
#include "platform/Hex.h"

namespace {

// Keeps the 32 bits as they are, so an unsigned value above INT32_MAX comes back negative:
// 4294967295 gives -1, which is what Serialize writes for a step state or delay of -1.
std::int32_t AsInt(std::uint32_t v) { return static_cast<std::int32_t>(v); }

MacroStep ReadStep(const pugi::xml_node& node) {
    MacroStep step;
    step.code = LenientNumber::SignedHex(node.attribute("code").value());
    step.state = AsInt(LenientNumber::UnsignedDecimal(node.attribute("state").value()));
    step.delay = AsInt(LenientNumber::UnsignedDecimal(node.attribute("delay").value()));
    step.name = node.attribute("name").value();
    return step;
}

KeyAssignment ReadEntry(const pugi::xml_node& node) {
    KeyAssignment entry;
    // Every element child becomes a step whatever its name; text and comments between them are
    // skipped.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) entry.steps.push_back(ReadStep(child));
    entry.code = LenientNumber::SignedHex(node.attribute("code").value());
    entry.play = LenientNumber::SignedDecimal(node.attribute("play").value());
    entry.type = AsInt(LenientNumber::UnsignedDecimal(node.attribute("type").value()));
    entry.repeat = AsInt(LenientNumber::UnsignedDecimal(node.attribute("repeat").value()));
    entry.name = node.attribute("name").value();
    entry.group = node.attribute("group").value();
    // value is not read from the file and Serialize never writes it, so each load starts it at 0.
    entry.value = 0;
    return entry;
}

}  // namespace

KeyAssignmentTable& KeyAssignmentTable::Instance() {
    static KeyAssignmentTable* table = new KeyAssignmentTable();  // lives until the process ends
    return *table;
}

KeyAssignmentTable::KeyAssignmentTable() : entries_(std::make_shared<const Entries>()) {}

void KeyAssignmentTable::ResetForTest() {
    std::lock_guard change(changeMutex_);
    std::lock_guard state(stateMutex_);
    entries_ = std::make_shared<const Entries>();
    path_.clear();
}

bool KeyAssignmentTable::Load(const std::string& path) {
    // An empty path is refused before the stored path changes; any other path is stored even when
    // the read then fails, so a later Save still writes there.
    if (path.empty()) return false;
    {
        std::lock_guard state(stateMutex_);
        path_ = path;
    }
    std::string bytes;
    if (!ReadFileBytes(path, bytes, kFileLimits.maxBytes)) return false;
    return LoadFromBuffer(bytes);
}

bool KeyAssignmentTable::LoadFromBuffer(std::string_view xml) {
    pugi::xml_document doc;
    if (!ParseXml(doc, xml, pugi::encoding_utf8, kFileLimits)) return false;
    auto next = std::make_shared<Entries>();
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_element) next->push_back(ReadEntry(node));
    // The list is built and checked before any lock is taken, so an unparsable or oversized
    // document leaves the published list as it was.
    if (!WithinLimits(*next)) return false;
    std::lock_guard change(changeMutex_);
    Publish(std::move(next));
    return true;
}

std::string KeyAssignmentTable::Serialize(const Entries& entries) {
    pugi::xml_document doc;
    for (const KeyAssignment& entry : entries) {
        pugi::xml_node record = doc.append_child("record");
        // Codes are written as hex of their unsigned bits, so a negative code keeps its bit
        // pattern in the file.
        record.append_attribute("code").set_value(platform::HexNumber(static_cast<std::uint32_t>(entry.code)).c_str());
        record.append_attribute("play").set_value(entry.play);
        record.append_attribute("type").set_value(entry.type);
        record.append_attribute("repeat").set_value(entry.repeat);
        record.append_attribute("name").set_value(entry.name.c_str());
        record.append_attribute("group").set_value(entry.group.c_str());
        for (const MacroStep& step : entry.steps) {
            pugi::xml_node item = record.append_child("item");
            item.append_attribute("code").set_value(platform::HexNumber(static_cast<std::uint32_t>(step.code)).c_str());
            item.append_attribute("state").set_value(static_cast<std::uint32_t>(step.state));
            item.append_attribute("delay").set_value(static_cast<std::uint32_t>(step.delay));
            item.append_attribute("name").set_value(step.name.c_str());
        }
    }
    return XmlToString(doc);
}

bool KeyAssignmentTable::WithinLimits(const Entries& entries) {
    if (entries.size() > kMaxRecords) return false;
    size_t steps = 0;
    for (const KeyAssignment& entry : entries) steps += entry.steps.size();
    return steps <= kMaxSteps;
}

void KeyAssignmentTable::Publish(SnapshotPtr next) {
    std::lock_guard state(stateMutex_);
    entries_ = std::move(next);
}

KeyAssignmentTable::SnapshotPtr KeyAssignmentTable::Snapshot() const {
    std::lock_guard state(stateMutex_);
    return entries_;
}

std::string KeyAssignmentTable::Path() const {
    std::lock_guard state(stateMutex_);
    return path_;
}

std::string KeyAssignmentTable::ToXml() const { return Serialize(*Snapshot()); }

bool KeyAssignmentTable::SaveEntries(const SnapshotPtr& entries) const {
    return ReplaceFileAtomically(Path(), Serialize(*entries));
}

bool KeyAssignmentTable::Save() const {
    std::lock_guard change(changeMutex_);
    // Holding changeMutex_ stops any other change from publishing between taking the snapshot and
    // writing it, so the file gets a list that was published.
    return SaveEntries(Snapshot());
}

bool KeyAssignmentTable::SetAssignment(const KeyAssignment& assignment) {
    std::lock_guard change(changeMutex_);
    // A copy is edited: the first entry with the same code is replaced, otherwise the assignment
    // is appended.
    auto next = std::make_shared<Entries>(*Snapshot());
    bool replaced = false;
    for (KeyAssignment& entry : *next) {
        if (entry.code == assignment.code) {
            entry = assignment;
            replaced = true;
            break;
        }
    }
    if (!replaced) next->push_back(assignment);
    // A refused change returns before Publish and leaves the list untouched; once published, a
    // failed save keeps the change in memory and only the return value reports it.
    if (!WithinLimits(*next)) return false;
    SnapshotPtr published = next;
    Publish(published);
    return SaveEntries(published);
}

bool KeyAssignmentTable::RemoveAssignment(std::int32_t code) {
    std::lock_guard change(changeMutex_);
    const SnapshotPtr current = Snapshot();
    for (size_t i = 0; i < current->size(); ++i) {
        if ((*current)[i].code == code) {
            auto next = std::make_shared<Entries>(*current);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            // Only the first matching entry is removed, and the file is not rewritten here; it
            // follows at the next call that saves.
            Publish(std::move(next));
            return true;
        }
    }
    return false;
}

bool KeyAssignmentTable::ClearAll() {
    std::lock_guard change(changeMutex_);
    SnapshotPtr empty = std::make_shared<const Entries>();
    Publish(empty);
    return SaveEntries(empty);
}

// The pointer points into the given list, so it is valid only while the caller holds that
// snapshot; the first entry with the code wins.
const KeyAssignment* KeyAssignmentTable::Find(const Entries& entries, std::int32_t code) {
    for (const KeyAssignment& entry : entries)
        if (entry.code == code) return &entry;
    return nullptr;
}
