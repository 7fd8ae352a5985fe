/*
 * Turns the JSON outline held in the application's resources into regions and a geographic frame.
 * The path runs from the raw bytes through fromJson() to one shared object that decoded() hands
 * out.
 */
#include "ui/map/smap_world.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quarnel {

namespace {

QString text(const nlohmann::json& object, const char* key) {
    return QString::fromStdString(object.at(key).get<std::string>());
}

}  // namespace

SimpleMapData SimpleMapData::fromJson(const QByteArray& json) {
    try {
        const auto root = nlohmann::json::parse(json.constData(), json.constData() + json.size());
        SimpleMapData data;
        data.attributes.mapWidth = root.at("w").get<double>();
        data.attributes.mapHeight = root.at("h").get<double>();
        data.attributes.topLeft = LatLong::fromString(text(root.at("g"), "a"));
        data.attributes.bottomRight = LatLong::fromString(text(root.at("g"), "b"));
        // The key "i" has two meanings: at the root it is the list of regions, inside a region its
        // list of instructions.
        for (const auto& region : root.at("i")) {
            SimpleMapInstruction r{text(region, "n"), text(region, "u"), {}};
            for (const auto& instruction : region.at("i"))
                r.instructions.append(QString::fromStdString(instruction.get<std::string>()));
            data.regions.append(std::move(r));
        }
        return data;
    } catch (const nlohmann::json::exception& e) {
        // Parse errors, absent keys and wrong value types share this nlohmann base class, so
        // callers meet one exception type for them.
        throw std::invalid_argument(std::string("malformed map outline: ") + e.what());
    }
}

QByteArray SMapWorld::instructionsMercatorJSON() {
    QFile file(QStringLiteral(":/quarnel/map/world_map.json"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("world outline resource missing");
    return file.readAll();
}

const SimpleMapData& SMapWorld::decoded() {
    // Lives until the process ends, so a view may keep a reference. If decoding throws, the next
    // call tries again.
    static const SimpleMapData data = SimpleMapData::fromJson(instructionsMercatorJSON());
    return data;
}

}  // namespace quarnel
