// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The quelt developers
// Licensed under the GNU GPL, version 3 or later; see LICENSE.
// The pictures compiled into the program: the 22 of the image list and the program's icon.
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

QString imagePath(int position) {
    return QString(":/images/%1.svg").arg(position, 2, 10, QChar('0'));
}

struct Coverage {
    int visible = 0;     // pixels with any opacity
    int transparent = 0; // fully transparent pixels
};

Coverage coverageOf(const QImage& image) {
    Coverage coverage;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            (qAlpha(image.pixel(x, y)) == 0 ? coverage.transparent : coverage.visible)++;
    return coverage;
}

// Checks that a picture loads and draws at 16 x 16 with a transparent background, so that
// a row's or a button's colour shows around it.
void expectDrawsAt16(const QString& path) {
    SCOPED_TRACE(path.toStdString());
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    const QPixmap pixmap = QIcon(path).pixmap(16, 16);
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(16, 16));
    const Coverage coverage = coverageOf(pixmap.toImage());
    EXPECT_GT(coverage.visible, 8);
    EXPECT_GT(coverage.transparent, 0);
}

TEST(Pictures, TheImageListHasExactly22PicturesDrawnFor16By16) {
    QStringList expected;
    for (int position = 0; position < 22; ++position)
        expected << imagePath(position).mid(QString(":/images/").size());
    EXPECT_EQ(QDir(":/images").entryList(QDir::Files, QDir::Name), expected);
    for (int position = 0; position < 22; ++position) {
        expectDrawsAt16(imagePath(position));
        EXPECT_EQ(QSvgRenderer(imagePath(position)).defaultSize(), QSize(16, 16));
    }
}

TEST(Pictures, TheProgramIconDrawsAtEverySize) {
    expectDrawsAt16(":/quelt.svg");
    const QImage large(":/icons/quelt.png");
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(large.size(), QSize(256, 256));
    EXPECT_TRUE(large.hasAlphaChannel());
}

} // namespace
