#pragma once
// The module's image lists: drawn images, one per index the client uses.

class TcxImageList;

namespace qzSystemImages {

inline constexpr int kImageCount = 300;

// Fills the list with kImageCount images of its size.
void Fill(TcxImageList &list);

} // namespace qzSystemImages
