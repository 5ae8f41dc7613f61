#pragma once

#include "config/window/config_page.h"

#include <QString>

class QWidget;

namespace pemika {

// Asks for a member, then one of the files of its folder: what an alarm that names no file of
// its own plays. Returns the stored "dir\file", or the empty text when the user cancelled.
QString ChooseMemberMedia(QWidget* parent, const ConfigContext& context);

} // namespace pemika
