#pragma once

#include "temp_program_folder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace pemika::testing {

// A plain picture of one colour at a stored path of the program folder, folders made on the way.
inline void WritePicture(const TempProgramFolder& dir, const QString& stored, QColor colour, QSize size,
                         const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    dir.mkdir(stored.left(stored.lastIndexOf(u'\\') + 1));
    ASSERT_TRUE(image.save(dir.path(stored), format)) << stored.toStdString();
}

} // namespace pemika::testing
