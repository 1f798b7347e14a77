/*
 * Renders a short text, colour glyphs included, into a block of pixels in memory without a window.
 * A drawing first makes sure of the shared factories, then lays the text out, sizes the picture
 * from the measured layout, draws into a bitmap of that size and copies the pixels out. The order
 * matters, since each step uses the object made before it. Any failure ends in an empty optional,
 * and the objects of that one drawing are released on the way out.
 */
#include "platform/colour_text.hpp"

#include <windows.h>
// After windows.h, which they need.
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <cmath>
#include <string>
#include <utility>

#include "platform/win32/errors.hpp"

namespace sablon::platform {
namespace {

// One reference to a COM object, released when it goes.
template <typename Interface>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (object_ != nullptr) object_->Release();
  }
  // A copy would hold the same reference without adding one, and the object would be released
  // twice.
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;

  Interface* operator->() const { return object_; }
  Interface* get() const { return object_; }
  // Where a creating call stores the new reference.
  Interface** out() { return &object_; }
  void** out_void() { return reinterpret_cast<void**>(&object_); }

 private:
  // Null until a creating call fills it through out(). Filling it again would drop the earlier
  // reference unreleased, so each holder here is filled once.
  Interface* object_ = nullptr;
};

// The three factories, made on the first drawing and kept for the process: DirectWrite lays the text out,
// Direct2D draws the layout into a WIC bitmap, which hands the pixels back.
struct TextServices {
  // Set before the first attempt, so a failed start is final: later drawings return at once
  // instead of trying again.
  bool tried = false;
  bool ready = false;
  ID2D1Factory* drawing = nullptr;
  IDWriteFactory* writing = nullptr;
  IWICImagingFactory* imaging = nullptr;
};

TextServices& services() {
  static TextServices instance;
  return instance;
}

bool start_services() {
  TextServices& s = services();
  if (s.tried) return s.ready;
  s.tried = true;
  // The imaging factory is a COM class: the calling thread joins the multithreaded apartment, or keeps
  // the single-threaded one that it (or SDL for it) joined before.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return false;
  // The chain stops at the first factory that fails; ready then stays false and those already made
  // go unused. The single-threaded kind leaves out Direct2D's own locking, so drawings must not
  // overlap.
  s.ready = SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                                        reinterpret_cast<void**>(&s.drawing))) &&
            SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                          reinterpret_cast<IUnknown**>(&s.writing))) &&
            SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       __uuidof(IWICImagingFactory), reinterpret_cast<void**>(&s.imaging)));
  return s.ready;
}

}  // namespace

std::optional<ColourTextPicture> draw_colour_text(std::string_view text, const ColourTextStyle& style) {
  // The size limit is the largest int, which the conversion to UTF-16 narrows the length to.
  // Writing the size test as a negated "greater than" also turns away NaN.
  if (text.empty() || text.size() > 0x7FFFFFFF || !(style.em_pixels > 0) || !start_services()) return std::nullopt;
  const TextServices& s = services();
  const std::wstring wide = win32::to_utf16(text);
  const std::wstring family = win32::to_utf16(style.family);
  // Malformed UTF-8 converts to an empty string, so this catches bad text as well as a missing
  // family name.
  if (wide.empty() || family.empty()) return std::nullopt;

  Com<IDWriteTextFormat> format;
  Com<IDWriteTextLayout> layout;
  // The layout box is 4096 by 4096, so longer lines wrap at that width. The picture's size comes
  // from the measured text and not from this box.
  if (FAILED(s.writing->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, style.em_pixels, L"en-us", format.out())) ||
      FAILED(s.writing->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format.get(), 4096, 4096,
                                         layout.out()))) {
    return std::nullopt;
  }
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return std::nullopt;
  // Rounding up keeps partly covered edge pixels: 30.2 by 18.6 becomes 31 by 19. Counting trailing
  // blanks gives a text of spaces a width too.
  const double width = std::ceil(metrics.widthIncludingTrailingWhitespace);
  const double height = std::ceil(metrics.height);
  // Checked while still floating point, so the casts below get whole numbers from 1 to
  // largest_side; a NaN fails the comparisons.
  if (!(width >= 1 && width <= style.largest_side && height >= 1 && height <= style.largest_side)) return std::nullopt;
  ColourTextPicture picture;
  picture.width = static_cast<u32>(width);
  picture.height = static_cast<u32>(height);

  Com<IWICBitmap> bitmap;
  Com<ID2D1RenderTarget> target;
  Com<ID2D1SolidColorBrush> white;
  // At 96 dots per inch one Direct2D unit is one pixel, so the layout's measurements fit the
  // bitmap unscaled. The format has to agree with the bitmap's premultiplied BGRA.
  const D2D1_RENDER_TARGET_PROPERTIES properties{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                 {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                                 96,
                                                 96,
                                                 D2D1_RENDER_TARGET_USAGE_NONE,
                                                 D2D1_FEATURE_LEVEL_DEFAULT};
  const D2D1_COLOR_F opaque_white{1, 1, 1, 1};
  if (FAILED(s.imaging->CreateBitmap(picture.width, picture.height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                     bitmap.out())) ||
      FAILED(s.drawing->CreateWicBitmapRenderTarget(bitmap.get(), &properties, target.out())) ||
      FAILED(target->CreateSolidColorBrush(&opaque_white, nullptr, white.out()))) {
    return std::nullopt;
  }
  const D2D1_COLOR_F transparent{0, 0, 0, 0};
  target->BeginDraw();
  target->Clear(&transparent);
  // ClearType needs an opaque background to blend its subpixels with; on this transparent one grey
  // smoothing gives usable alpha.
  target->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  // White fills the glyphs that have no colours of their own; the option lets colour fonts paint
  // theirs.
  target->DrawTextLayout(D2D1_POINT_2F{0, 0}, layout.get(), white.get(), D2D1_DRAW_TEXT_OPTIONS_ENABLE_COLOR_FONT);
  // Drawing calls return no result, and their errors surface here. The pixels are complete only
  // after this call.
  if (FAILED(target->EndDraw(nullptr, nullptr))) return std::nullopt;

  // Four bytes a pixel with no padding between rows: 31 by 19 gives a stride of 124 and 2,356
  // bytes.
  const UINT stride = picture.width * 4;
  picture.pixels.resize(static_cast<std::size_t>(stride) * picture.height);
  if (FAILED(bitmap->CopyPixels(nullptr, stride, static_cast<UINT>(picture.pixels.size()), picture.pixels.data()))) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace sablon::platform
