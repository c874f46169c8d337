/*
 * Appends images and answers their places; nothing is removed, so an index stays valid.
 */
#include "cxImageList.h"

TcxImageList::TcxImageList(int width, int height, QObject *parent) : QObject(parent), m_width(width), m_height(height)
{
}

int TcxImageList::Add(const QIcon &image)
{
    m_images.append(image);
    return int(m_images.size()) - 1;
}
