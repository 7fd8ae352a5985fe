#include "ui/screens/veiled_access/veiled_access_page.h"

namespace quarnel {

VeiledAccessPage::VeiledAccessPage(QWidget* parent) : QWidget(parent) {}

VeiledAccessPage::~VeiledAccessPage() = default;

}  // namespace quarnel
