#pragma once

#include <vector>

#include <QIcon>
#include <QString>

// Images of one size for tool buttons, each with its transparency.
class TImageList {
public:
    TImageList(int width, int height) : Width(width), Height(height) {}

    const int Width;
    const int Height;

    // Adds a PNG image read from a file or resource path; returns its index.
    int Add(const QString& path);
    int Count() const { return int(images_.size()); }
    // The image at an index, or a null icon outside the list.
    QIcon Image(int index) const;

private:
    std::vector<QIcon> images_;
};
