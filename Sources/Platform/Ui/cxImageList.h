#pragma once
// A list of images that items and actions refer to by index.

#include <QtCore/QObject>
#include <QtGui/QIcon>

class TcxImageList : public QObject
{
    Q_OBJECT
public:
    explicit TcxImageList(int width = 16, int height = 16, QObject *parent = nullptr);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    // Answers the new image's index.
    int Add(const QIcon &image);
    // The image at that index; an empty icon outside the list.
    QIcon Image(int index) const { return m_images.value(index); }
    const QList<QIcon> &Images() const { return m_images; }

private:
    int m_width;
    int m_height;
    QList<QIcon> m_images;
};
