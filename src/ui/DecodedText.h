#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace kelvane {

// Log bytes for display: UTF-8 when they are valid UTF-8, else Latin-1.
QString DecodedText(std::string_view bytes);

}  // namespace kelvane
