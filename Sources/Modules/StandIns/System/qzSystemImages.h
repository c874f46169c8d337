#pragma once
// The module's image lists: drawn images, one per index the client uses.

class TcxImageList;

namespace qzSystemImages {

inline constexpr int kImageCount = 300;
// The home page's warning pictures: nothing found, a warning.
inline constexpr int kImageNothingFound = 2;
inline constexpr int kImageWarning = 21;

// Fills the list with kImageCount images of its size.
void Fill(TcxImageList &list);

} // namespace qzSystemImages
