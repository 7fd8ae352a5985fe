/*
 * Reads the signed-in user from JSON and splits the plan text into a known plan and a free suffix.
 * getPlanDisplayName() joins the two again, while toString() prints the plan name without the
 * suffix.
 */
#include "records/quarnel_user.h"

namespace quarnel {

namespace {
// The order in which prefixes are tried. No name begins another, so at most one can match; a new
// name must keep that or come before its shorter prefix.
constexpr QuarnelPlanType kPlans[] = {QuarnelPlanType::Basalt, QuarnelPlanType::Cobalt, QuarnelPlanType::Garnet,
                                      QuarnelPlanType::Obsidian};
}

const char* toWire(QuarnelPlanType plan) {
    switch (plan) {
    case QuarnelPlanType::Basalt: return "Basalt";
    case QuarnelPlanType::Cobalt: return "Cobalt";
    case QuarnelPlanType::Garnet: return "Garnet";
    case QuarnelPlanType::Obsidian: return "Obsidian";
    }
    return "Basalt";
}

QuarnelUser QuarnelUser::fromJson(const Json& obj) {
    strict::requireObject(obj, "a user");
    QuarnelUser user;
    user.id = strict::string(obj, "_id");
    user.name = strict::string(obj, "name");
    user.email = strict::string(obj, "email");
    const QString planText = strict::string(obj, "plan");
    // Matches by prefix and case, so "Garnet-yearly" gives Garnet. Text that matches none leaves
    // the default, Basalt.
    for (auto plan : kPlans) {
        if (planText.startsWith(QLatin1String(toWire(plan)))) {
            user.plan = plan;
            break;
        }
    }
    user.cancels = strict::string(obj, "cancels");
    // Splits at the first dash: "Cobalt-a-b" gives the suffix "a-b". "Cobalt-" gives an empty
    // suffix that is still set, so the display name keeps its dash.
    const qsizetype dash = planText.indexOf(QLatin1Char('-'));
    if (dash >= 0) user.planSuffix = planText.mid(dash + 1);
    user.rawData = obj;
    return user;
}

QString QuarnelUser::getPlanDisplayName() const {
    QString display = QString::fromLatin1(toWire(plan));
    if (planSuffix) display += QLatin1Char('-') + *planSuffix;
    return display;
}

QString QuarnelUser::toString() const {
    Json out = Json::object();
    out["_id"] = quarnel::toJson(id);
    out["name"] = quarnel::toJson(name);
    out["email"] = quarnel::toJson(email);
    out["plan"] = toWire(plan);
    out["cancels"] = quarnel::toJson(cancels);
    return textForm(out);
}

}  // namespace quarnel
