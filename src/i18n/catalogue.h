#pragma once

#include "i18n/app_locale.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The compiled text tables (generated from src/i18n/data/<locale>.json).
namespace quarnel::catalogue {

// Every key of the catalogue as a dotted path, in catalogue order.
QStringList keys();

// The texts that one locale itself holds, by dotted key (no English fallback), with
// templates as written ("Version {version}").
QHash<QString, QString> table(AppLocale locale);

}  // namespace quarnel::catalogue
