/*
 * Loads the string, colour and skin tables from XML resources and answers lookups on them. Each
 * Load parses first and leaves its table as it was when the data is empty or not XML. Skin
 * definitions stay undecoded until Find first asks for a name; the picture is then loaded through
 * the provider and the skin is cached.
 */
#include "ui/ValueTables.h"

#include <pugixml.hpp>

#include "ui/ResourceProvider.h"

namespace ui {

namespace {
bool Parse(pugi::xml_document& doc, const QByteArray& xml) {
    return !xml.isEmpty() &&
           doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default, pugi::encoding_utf8);
}
QString Attr(const pugi::xml_node& n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }

// Anything but four comma-separated parts gives zero margins; a part that is not a number counts
// as 0.
QMargins ParseMargins(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() != 4) return {};
    return QMargins(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt(),
                    parts[3].trimmed().toInt());
}
}  // namespace

bool StringTable::Load(const QByteArray& xml) {
    pugi::xml_document doc;
    if (!Parse(doc, xml)) return false;
    entries_.clear();
    for (pugi::xml_node item : doc.child("string").children())
        entries_.push_back({Attr(item, "name"), Attr(item, "value")});
    return true;
}

// A linear scan that returns the first of any duplicate names.
QString StringTable::Value(const QString& name, const QString& fallback) const {
    for (const auto& e : entries_)
        if (e.first == name) return e.second;
    return fallback;
}

QColor ColorTable::Parse(const QString& text) {
    QString t = text.trimmed();
    if (!t.startsWith(u'#')) return {};
    t = t.mid(1);
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok) return {};
    switch (t.size()) {
    case 3:
        // Each digit is widened to 17 times its nibble, so "#f80" gives 255, 136, 0.
        return QColor(int((v >> 8) & 0xF) * 17, int((v >> 4) & 0xF) * 17, int(v & 0xF) * 17);
    case 6:
        // Six digits get full opacity set above them.
        return QColor::fromRgb(QRgb(0xFF000000u | v));
    case 8:
        return QColor::fromRgba(QRgb(v));
    default:
        return {};
    }
}

bool ColorTable::Load(const QByteArray& xml) {
    pugi::xml_document doc;
    if (!ui::Parse(doc, xml)) return false;
    colors_.clear();
    for (pugi::xml_node item : doc.child("color").children()) {
        const QColor c = Parse(Attr(item, "value"));
        // Entries with an unreadable colour are dropped; a repeated name keeps the last value.
        if (c.isValid()) colors_.insert(Attr(item, "name"), c);
    }
    return true;
}

bool SkinTable::Load(const QByteArray& xml, const ResourceProvider& provider) {
    // Kept even when parsing fails, so Find can still make one-frame skins from image names.
    provider_ = &provider;
    pugi::xml_document doc;
    if (!ui::Parse(doc, xml)) return false;
    for (pugi::xml_node n : doc.child("skin").children()) {
        const QString name = Attr(n, "name");
        if (name.isEmpty()) continue;
        // The table is not cleared: a later definition replaces an earlier one, and dropping the
        // decoded skin makes the next Find build from the new definition.
        skins_.remove(name);
        definitions_.insert(name, Definition{Attr(n, "src"), n.attribute("states").as_int(1),
                                             n.attribute("vertical").as_int(0) != 0, ParseMargins(Attr(n, "margin"))});
    }
    return true;
}

void SkinTable::Add(SkinPtr skin) {
    if (!skin) return;
    // A skin added this way takes precedence over any table definition of the same name.
    definitions_.remove(skin->Name());
    skins_.insert(skin->Name(), std::move(skin));
}

SkinPtr SkinTable::Find(const QString& name) const {
    if (name.isEmpty()) return {};
    if (auto it = skins_.find(name); it != skins_.end()) return *it;
    if (auto it = imageSkins_.find(name); it != imageSkins_.end()) return *it;
    if (!provider_) return {};
    // A table skin's picture is decoded when first asked for: most of them belong
    // to dialogs and menus that a session may never open.
    if (auto it = definitions_.find(name); it != definitions_.end()) {
        const Definition d = *it;
        // Consumed before loading: if the picture fails, later calls skip the definition and try
        // the name itself as an image.
        definitions_.erase(it);
        QPixmap pm = provider_->LoadPixmap(d.src);
        if (!pm.isNull()) {
            auto skin = std::make_shared<Skin>(name, pm, d.states, d.vertical, d.margin);
            skins_.insert(name, skin);
            return skin;
        }
    }
    QPixmap pm = provider_->LoadPixmap(name);
    if (pm.isNull()) return {};
    auto skin = std::make_shared<Skin>(name, pm, 1, false);
    imageSkins_.insert(name, skin);
    return skin;
}

}  // namespace ui
