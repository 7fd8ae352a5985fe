#pragma once

#include "errors/json_reader.h"

#include <optional>

namespace quarnel {

// The user's plan; the names begin the user's "plan" text.
enum class QuarnelPlanType { Basalt, Cobalt, Garnet, Obsidian };

const char* toWire(QuarnelPlanType plan);

// The signed-in user.
class QuarnelUser {
public:
    QString id;
    QString name;
    QString email;
    QuarnelPlanType plan = QuarnelPlanType::Basalt;
    std::optional<QString> planSuffix;
    QString cancels;
    Json rawData = Json::object();

    // Strict: "_id", "name", "email", "plan", "cancels" must be strings.
    static QuarnelUser fromJson(const Json& obj);

    // The plan name, then "-" and the suffix when there is one.
    QString getPlanDisplayName() const;

    Json toJson() const { return rawData; }
    QString toString() const;
};

}  // namespace quarnel
