// The picture loader over giflib: the GIF is read whole into memory first, so that
// the file system's failures and the format's failures are told apart.
#include "orbinet/gif_picture.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace orbinet {

namespace {

// More than any picture of the screen's size needs; a file beyond this (or a
// link to an endless device) is refused as too big.
constexpr size_t kMaxFileBytes = 32u << 20;

// DOS error numbers and the critical-error numbers of INT 24h.
constexpr int kDosBase = 100;
// These are added to kDosBase, so file not found becomes 102, while the critical numbers below
// stay under 100. FailureMessage picks its wording by that range.
constexpr int kDosFileNotFound = 2, kDosPathNotFound = 3, kDosTooManyOpen = 4, kDosAccessDenied = 5,
              kDosInvalidHandle = 6, kDosNoMemory = 8;
constexpr int kCriticalNotReady = 2, kCriticalReadFault = 11, kCriticalGeneral = 12;

// The giflib handle points at this reader and the reader at the caller's bytes, so both must
// outlive the handle. pos never exceeds bytes.size(), which keeps the subtraction in ReadMemory
// from wrapping.
struct MemoryReader {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int wanted) {
  // UserData is the first argument DecodeGif gave to DGifOpen.
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  if (wanted <= 0) return 0;
  // Hands over what is left when less than `wanted` remains: 255 asked with 10 left returns 10.
  // giflib takes the short count as a failed read.
  const size_t take = std::min(static_cast<size_t>(wanted), reader->bytes.size() - reader->pos);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (take > 0) std::memcpy(out, reader->bytes.data() + reader->pos, take);
  reader->pos += take;
  return static_cast<int>(take);
}

// Folds giflib's errors into the few codes FailureMessage can word.
int CodeOfGifError(int error) {
  switch (error) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_NO_SCRN_DSCR:
      return kGifEndOfFile;  // the data ran out where more was due
    case D_GIF_ERR_NOT_GIF_FILE:
      return kGifNotGif;
    case D_GIF_ERR_IMAGE_DEFECT:
    case D_GIF_ERR_EOF_TOO_SOON:  // the end code came before the last pixel
      return kGifBadLzw;
    case D_GIF_ERR_OPEN_FAILED:
      return kDosBase + kDosFileNotFound;
    case D_GIF_ERR_NOT_READABLE:
    case D_GIF_ERR_CLOSE_FAILED:
      return kDosBase + kDosInvalidHandle;
    default:  // no or bad image descriptor, no colour map, wrong record, too big
      return kGifBadImage;
  }
}

// Lets the unique_ptr in DecodeGif close the handle on each of its returns. A close error is
// dropped, as the result is settled by then.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

Rgb ColourOf(const ColorMapObject* map, int index) {
  // Pixel values come from the file and may exceed the map, such as index 7 in a map of 4 colours;
  // those get a default Rgb.
  if (map == nullptr || index < 0 || index >= map->ColorCount) return {};
  const GifColorType& c = map->Colors[index];
  return {c.Red, c.Green, c.Blue};
}

// Draws the image whose descriptor was just read onto the picture.
int DrawImage(GifFileType* gif, Picture& picture) {
  const GifImageDesc& d = gif->Image;
  // The image must lie wholly inside the picture, because the row pointer below is computed
  // without another check. Left 600 with width 50 ends at 650 and is refused on a 640-wide
  // picture.
  if (d.Width <= 0 || d.Height <= 0 || d.Left < 0 || d.Top < 0 ||
      d.Left + d.Width > picture.width || d.Top + d.Height > picture.height) {
    return kGifBadImage;
  }
  // An image's own colour map takes precedence over the one shared by the whole file.
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (map == nullptr) return kGifBadImage;
  std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
  // Interlaced rows come in four passes: every 8th from 0, every 8th from 4,
  // every 4th from 2, every 2nd from 1.
  constexpr int kStart[4] = {0, 4, 2, 1};
  // The data holds rows in pass order. At height 10 they go to 0, 8, then 4, then 2, 6, then 1, 3,
  // 5, 7, 9. A pass whose start is beyond the height draws nothing.
  constexpr int kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0;
    const int step = d.Interlace ? kStep[pass] : 1;
    for (int row = start; row < d.Height; row += step) {
      // Rows drawn before an error stay in the picture, so a failed result may hold a partial
      // image.
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return CodeOfGifError(gif->Error);
      Rgb* out = &picture.pixels[static_cast<size_t>(d.Top + row) * picture.width + d.Left];
      for (int x = 0; x < d.Width; ++x) out[x] = ColourOf(map, line[x]);
    }
  }
  return kGifOk;
}

}  // namespace

PictureResult DecodeGif(std::span<const uint8_t> bytes) {
  PictureResult result;
  // Declared before the handle so that it is destroyed after it.
  MemoryReader reader{bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadMemory, &error));
  if (!gif) {
    // Without a handle there is no gif->Error to ask; the reason is in `error`.
    result.code = CodeOfGifError(error);
    return result;
  }
  // Checked before the pixels are allocated, so the header cannot ask for more than one screen of
  // memory.
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || gif->SWidth > kScreenWidth ||
      gif->SHeight > kScreenHeight) {
    result.code = kGifBadImage;
    return result;
  }
  Picture& picture = result.picture;
  picture.width = gif->SWidth;
  picture.height = gif->SHeight;
  // Starts as the background colour, which stays visible where no image draws. Without a shared
  // map ColourOf gives the default Rgb.
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height,
                        ColourOf(gif->SColorMap, gif->SBackGroundColor));
  // Goes record by record until the terminator, the only way out with success. Data that stops
  // after a complete image but before the terminator still returns an error code.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
      result.code = CodeOfGifError(gif->Error);
      return result;
    }
    if (type == TERMINATE_RECORD_TYPE) return result;
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        result.code = CodeOfGifError(gif->Error);
        return result;
      }
      // Several images are drawn onto the same picture, later ones over earlier ones.
      result.code = DrawImage(gif.get(), picture);
      if (result.code != kGifOk) return result;
    } else if (type == EXTENSION_RECORD_TYPE) {
      int extCode = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &extCode, &block) == GIF_ERROR) {
        result.code = CodeOfGifError(gif->Error);
        return result;
      }
      // An extension's sub-blocks must be read to the end before the next record can be found.
      // Their content is ignored, so transparency and delays have no effect.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
          result.code = CodeOfGifError(gif->Error);
          return result;
        }
      }
    } else {
      result.code = kGifBadImage;
      return result;
    }
  }
}

// ENOENT gives 102, and the no-device group gives 2 without the DOS base. An error not listed
// counts as the general critical one.
int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT:
      return kDosBase + kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosBase + kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosBase + kDosTooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kDosBase + kDosAccessDenied;
    case EBADF:
      return kDosBase + kDosInvalidHandle;
    case ENOMEM:
      return kDosBase + kDosNoMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kCriticalNotReady;
    case EIO:
      return kCriticalReadFault;
    default:
      return kCriticalGeneral;
  }
}

PictureResult LoadPicture(const std::string& path) {
  PictureResult result;
  // Non-blocking so that a FIFO in the picture's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.code = CodeOfErrno(errno);
    return result;
  }
  std::vector<uint8_t> bytes;
  struct stat st {};
  int code = kGifOk;
  // Asks about the open descriptor, not the path, so what is checked is the very file that is
  // read.
  if (fstat(fd, &st) != 0) {
    code = CodeOfErrno(errno);
  } else if (S_ISDIR(st.st_mode) || !S_ISREG(st.st_mode)) {
    // Directories and other non-regular files both end as 105, access denied.
    code = CodeOfErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  } else {
    uint8_t buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) {
        // A signal interrupted the read before any data came; it is simply repeated.
        if (errno == EINTR) continue;
        code = CodeOfErrno(errno);
        break;
      }
      if (n == 0) break;
      // Tested before the bytes are added, so memory stays within the limit even if the file grows
      // while being read. Exactly 32 MiB is still accepted.
      if (bytes.size() + static_cast<size_t>(n) > kMaxFileBytes) {
        code = kGifBadImage;
        break;
      }
      bytes.insert(bytes.end(), buf, buf + n);
    }
  }
  ::close(fd);
  // Failures after the open wait until here, so that the descriptor is closed in one place.
  if (code != kGifOk) {
    result.code = code;
    return result;
  }
  return DecodeGif(bytes);
}

std::vector<std::string> FailureMessage(int code) {
  // Numbers in messages carry one leading blank.
  if (code >= 0 && code <= 99) return {"Critical Error #: " + std::to_string(code)};
  // 105 reads "DOS Error #: 105", and 2 reads "Critical Error #: 2" from the line above. Both
  // ranges return before the switch, so the kGif codes must be negative to reach their texts.
  if (code >= 100) return {"DOS Error #: " + std::to_string(code)};
  switch (code) {
    case kGifEndOfFile:
      return {"End of file before GIF terminator."};
    case kGifBadLzw:
      return {"LZW data stream is corrupted."};
    case kGifNotGif:
      return {"Not a GIF file."};
    case kGifTooManyColours:
      return {"Too many colors in GIF file for screen mode."};
    case kGifBadImage:
      return {"Bad image descriptor or GIF too big to be processed."};
    case kGifBadScreenType:
      return {"ScrType parameter is bad. Must be 0, 1 or 2."};
    case kGifBadAdapter:
      // Two entries, for a message that takes two lines.
      return {"AdapterType parameter is bad or EGA palette specified for", "a 256 color mode."};
    default:
      // Empty means the code has no wording. The fuzz target traps on that, so a new decoder
      // failure code needs a case here.
      return {};
  }
}

}  // namespace orbinet
