// The GIF stream written byte by byte: header, screen descriptor, palette, the
// loop extension, then for each frame a graphic control extension, an image
// descriptor and its LZW data, and the trailer.
//
// The LZW coder is greedy, as giflib's: it extends the current string while the
// table holds it, and else writes its code and enters the string plus the next
// pixel as a new code. Codes start one bit wider than the pixels and grow by a
// bit whenever the next code to enter no longer fits, up to 12 bits; once code
// 4094 is entered the table is cleared (giflib's rule, which every decoder
// takes). With the same rules the codes, and so the bytes, are giflib's; only
// the table is looked up directly instead of through a hash, which was three
// quarters of a timelapse's time.
#include "images/gif_writer.h"

#include <algorithm>
#include <cstring>

namespace pxm {
namespace {

constexpr int kMaxCodeBits = 12;
// giflib clears the table when the next code would be this one.
constexpr int kClearAtCode = 4095;
constexpr std::size_t kSubBlock = 255;

int BitsFor(int colourCount) {
  int bits = 1;
  while ((1 << bits) < colourCount) ++bits;
  return bits;
}

void PutWord(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xff));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
}

// Codes go into the stream least significant bit first.
class CodeStream {
 public:
  explicit CodeStream(std::uint8_t* out) : out_(out) {}
  void Put(unsigned code, int width) {
    buffer_ |= static_cast<std::uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      *out_++ = static_cast<std::uint8_t>(buffer_);
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  std::uint8_t* Finish() {
    if (count_ > 0) *out_++ = static_cast<std::uint8_t>(buffer_);
    return out_;
  }

 private:
  std::uint8_t* out_;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

// One frame as it stands in the file, from its control extension to the end of
// its image data.
std::vector<std::uint8_t> CodeFrame(LzwCoder& coder, int left, int top, int width, int height,
                                    std::span<const std::uint8_t> pixels, int delayCs) {
  std::vector<std::uint8_t> out;
  out.reserve(pixels.size() / 2 + 64);
  // Each frame stays in place under the next (disposal 1), so a frame needs to
  // hold only what changed; no colour is transparent.
  const std::uint8_t control[] = {0x21, 0xF9, 4, 1 << 2};
  out.insert(out.end(), std::begin(control), std::end(control));
  PutWord(out, delayCs);
  out.push_back(0xFF);
  out.push_back(0);
  out.push_back(0x2C);
  PutWord(out, left);
  PutWord(out, top);
  PutWord(out, width);
  PutWord(out, height);
  out.push_back(0);
  coder.Code(pixels, out);
  return out;
}

}  // namespace

LzwCoder::LzwCoder(int bits)
    : bits_(std::clamp(bits, 2, 8)),
      child_(static_cast<std::size_t>(1 << kMaxCodeBits) << bits_, 0),
      slotOf_(static_cast<std::size_t>(1 << kMaxCodeBits), 0) {}

void LzwCoder::Reset() {
  for (unsigned code = (1u << bits_) + 2; code < entered_; ++code) child_[slotOf_[code]] = 0;
  entered_ = 0;
}

void LzwCoder::Code(std::span<const std::uint8_t> pixels, std::vector<std::uint8_t>& out) {
  const int bits = bits_;
  const unsigned clear = 1u << bits;
  const unsigned endOfData = clear + 1;
  const unsigned mask = clear - 1;
  out.push_back(static_cast<std::uint8_t>(bits));
  // At most 12 bits a pixel, a clear code every 4,000 or so, and the ends. The
  // buffer only grows, so a coder zeroes it once, not for every frame.
  if (codes_.size() < pixels.size() * 2 + 16) codes_.resize(pixels.size() * 2 + 16);
  CodeStream stream(codes_.data());
  Reset();
  unsigned next = endOfData + 1;
  int width = bits + 1;
  stream.Put(clear, width);
  if (!pixels.empty()) {
    std::uint16_t* const child = child_.data();
    unsigned prefix = pixels[0] & mask;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
      const unsigned pixel = pixels[i] & mask;
      const std::uint32_t slot = prefix << bits | pixel;
      if (const unsigned extended = child[slot]) {
        prefix = extended;
        continue;
      }
      stream.Put(prefix, width);
      if (next >= (1u << width) && width < kMaxCodeBits) ++width;
      if (next >= static_cast<unsigned>(kClearAtCode)) {
        stream.Put(clear, width);
        entered_ = next;
        Reset();
        next = endOfData + 1;
        width = bits + 1;
      } else {
        child[slot] = static_cast<std::uint16_t>(next);
        slotOf_[next] = slot;
        ++next;
      }
      prefix = pixel;
    }
    stream.Put(prefix, width);
    if (next >= (1u << width) && width < kMaxCodeBits) ++width;
  }
  entered_ = next;
  stream.Put(endOfData, width);
  const std::uint8_t* end = stream.Finish();
  const std::uint8_t* at = codes_.data();
  while (at < end) {
    const std::size_t length = std::min(kSubBlock, static_cast<std::size_t>(end - at));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), at, at + length);
    at += length;
  }
  out.push_back(0);
}

GifAnimation::GifAnimation(int threads) : threads_(std::max(1, threads)) {}

GifAnimation::~GifAnimation() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  jobReady_.notify_all();
  // Frames already taken are finished first: their coders belong to this.
  for (std::thread& worker : workers_) worker.join();
}

void GifAnimation::CodeFrames() {
  for (;;) {
    std::packaged_task<std::vector<std::uint8_t>()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      jobReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

bool GifAnimation::Begin(std::FILE* file, int width, int height, const std::array<Rgb, 256>& palette, int colourCount) {
  if (file == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
  file_ = file;
  width_ = width;
  height_ = height;
  bits_ = BitsFor(colourCount);
  for (int i = 0; i < threads_; ++i) coders_.push_back(std::make_unique<LzwCoder>(bits_));
  if (threads_ > 1 && workers_.empty()) {
    for (int i = 0; i < threads_; ++i) workers_.emplace_back([this] { CodeFrames(); });
  }
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, width);
  PutWord(out, height);
  // A global palette of 2^bits colours, bits of colour resolution.
  out.push_back(static_cast<std::uint8_t>(0x80 | (bits_ - 1) << 4 | (bits_ - 1)));
  out.push_back(0);
  out.push_back(0);
  for (int i = 0; i < 1 << bits_; ++i) {
    const Rgb rgb = i < colourCount ? palette[static_cast<std::size_t>(i)] : Rgb{0, 0, 0};
    out.insert(out.end(), {rgb.r, rgb.g, rgb.b});
  }
  // The application extension that makes viewers loop the animation for ever.
  const std::uint8_t loop[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  out.insert(out.end(), std::begin(loop), std::end(loop));
  return std::fwrite(out.data(), 1, out.size(), file_) == out.size();
}

bool GifAnimation::WriteOldest() {
  std::vector<std::uint8_t> bytes = inFlight_.front().get();
  inFlight_.pop_front();
  if (!failed_ && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool GifAnimation::AddFrame(int left, int top, int width, int height, std::span<const std::uint8_t> pixels,
                            int delayCs) {
  if (pixels.size() < static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0))) {
    return false;
  }
  return AddFrame(left, top, width, height, std::vector<std::uint8_t>(pixels.begin(), pixels.end()), delayCs);
}

bool GifAnimation::AddFrame(int left, int top, int width, int height, std::vector<std::uint8_t>&& pixels, int delayCs) {
  if (file_ == nullptr || failed_ || width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > width_ ||
      top + height > height_ || pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  LzwCoder& coder = *coders_[static_cast<std::size_t>(frames_++ % threads_)];
  if (threads_ == 1) {
    std::vector<std::uint8_t> bytes = CodeFrame(coder, left, top, width, height, pixels, delayCs);
    failed_ = std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size();
    return !failed_;
  }
  if (static_cast<int>(inFlight_.size()) == threads_ && !WriteOldest()) return false;
  std::packaged_task<std::vector<std::uint8_t>()> job(
      [&coder, left, top, width, height, delayCs, frame = std::move(pixels)] {
        return CodeFrame(coder, left, top, width, height, frame, delayCs);
      });
  inFlight_.push_back(job.get_future());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  jobReady_.notify_one();
  return true;
}

bool GifAnimation::End() {
  if (file_ == nullptr) return false;
  while (!inFlight_.empty()) WriteOldest();
  const bool ok = !failed_ && std::fputc(0x3B, file_) != EOF;
  file_ = nullptr;
  return ok;
}

}  // namespace pxm
