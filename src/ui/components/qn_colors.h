#pragma once

#include "ui/components/qn_palette.h"

namespace quarnel::colors {

// The kit's colours by role, in the current scheme (light or dark). Each name
// refers to the palette's current value: read it when drawing, or hand it as
// it is to a control (QNIcon, QNLoadingIcon, QNButton, setKitColor), which
// then follows a change of scheme.
inline const QColor& ink = kitColor(QNColorRole::ink);
inline const QColor& surface = kitColor(QNColorRole::surface);
inline const QColor& surfaceSunken = kitColor(QNColorRole::surfaceSunken);
inline const QColor& accent = kitColor(QNColorRole::accent);
inline const QColor& accentDeep = kitColor(QNColorRole::accentDeep);
inline const QColor& disabled = kitColor(QNColorRole::disabled);
inline const QColor& link = kitColor(QNColorRole::link);
inline const QColor& mutedText = kitColor(QNColorRole::mutedText);
inline const QColor& selectedText = kitColor(QNColorRole::selectedText);
inline const QColor& statusInactive = kitColor(QNColorRole::statusInactive);
inline const QColor& cardBorder = kitColor(QNColorRole::cardBorder);
inline const QColor& hoverHighlight = kitColor(QNColorRole::hoverHighlight);
inline const QColor& columnDivider = kitColor(QNColorRole::columnDivider);
inline const QColor& footerText = kitColor(QNColorRole::footerText);
inline const QColor& mapLabelBox = kitColor(QNColorRole::mapLabelBox);
inline const QColor& error = kitColor(QNColorRole::error);
inline const QColor& white = kitColor(QNColorRole::white);
inline const QColor& topBar = kitColor(QNColorRole::topBar);
inline const QColor& alertBar = kitColor(QNColorRole::alertBar);
inline const QColor& mapSea = kitColor(QNColorRole::mapSea);
inline const QColor& mapLand = kitColor(QNColorRole::mapLand);
inline const QColor& mapBorder = kitColor(QNColorRole::mapBorder);

}  // namespace quarnel::colors
