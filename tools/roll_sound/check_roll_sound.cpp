// check_roll_sound: decodes the roll sound as the player will and checks that it is still the clip
// Tumblora expects: the stream's format and tags, its length, a peak just under full scale, and the
// shape of a throw (two bursts of clicks, a quiet gap, a few faint ticks, then silence).
// It prints the envelope per 50 ms, so a failure shows where the sound went wrong.
//
// Usage: check_roll_sound FILE.ogg

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr long kFrames = 92094;
constexpr long kWindow = kRate / 100;  // 10 ms

int failures = 0;

void Expect(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
  }
}

double Db(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -200.0; }

struct Decoded {
  std::vector<float> left, right;
};

// RMS of both channels together over [from, to) seconds.
double Rms(const Decoded& d, double from, double to) {
  const long a = std::clamp(std::lround(from * kRate), 0L, static_cast<long>(d.left.size()));
  const long b = std::clamp(std::lround(to * kRate), a, static_cast<long>(d.left.size()));
  if (b == a) return 0.0;
  double sum = 0.0;
  for (long i = a; i < b; ++i) sum += double(d.left[i]) * d.left[i] + double(d.right[i]) * d.right[i];
  return std::sqrt(sum / (2.0 * static_cast<double>(b - a)));
}

// Loudest 10 ms window that starts inside [from, to) seconds, in dBFS.
double LoudestWindowDb(const Decoded& d, double from, double to) {
  double loudest = 0.0;
  for (long w = std::lround(from * kRate); w < std::lround(to * kRate); w += kWindow) {
    loudest = std::max(loudest, Rms(d, double(w) / kRate, double(w + kWindow) / kRate));
  }
  return Db(loudest);
}

double ChannelRmsDb(const std::vector<float>& c, long a, long b) {
  double sum = 0.0;
  for (long i = a; i < b; ++i) sum += double(c[i]) * c[i];
  return Db(std::sqrt(sum / double(b - a)));
}

void CheckFormat(OggVorbis_File& vf) {
  Expect(ov_streams(&vf) == 1, "one logical stream");
  const vorbis_info* vi = ov_info(&vf, -1);
  Expect(vi->channels == 2, "stereo, got " + std::to_string(vi->channels) + " channels");
  Expect(vi->rate == kRate, "44100 Hz, got " + std::to_string(vi->rate));
  Expect(vi->bitrate_nominal == 128000, "nominal bitrate 128000, got " + std::to_string(vi->bitrate_nominal));
  Expect(vi->bitrate_upper <= 0, "upper bitrate unset, got " + std::to_string(vi->bitrate_upper));
  Expect(vi->bitrate_lower <= 0, "lower bitrate unset, got " + std::to_string(vi->bitrate_lower));
  Expect(ov_pcm_total(&vf, -1) == kFrames, "length " + std::to_string(kFrames) + " frames, header says " +
                                                std::to_string(ov_pcm_total(&vf, -1)));

  const vorbis_comment* vc = ov_comment(&vf, -1);
  Expect(vc->vendor != nullptr && std::string(vc->vendor).starts_with("Xiph.Org libVorbis"),
         "the encoder's own vendor string");
  std::vector<std::string> entries;
  for (int i = 0; i < vc->comments; ++i) entries.emplace_back(vc->user_comments[i], vc->comment_lengths[i]);
  const std::vector<std::string> wanted{"Tumblora roll", "DATE=2026", "ENGINEER=Tumblora"};
  Expect(entries == wanted, "comments are exactly: Tumblora roll, DATE=2026, ENGINEER=Tumblora");
}

bool Decode(OggVorbis_File& vf, Decoded& out) {
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    const long n = ov_read_float(&vf, &pcm, 4096, &section);
    if (n == 0) return true;
    if (n < 0) {
      Expect(false, "the audio decodes without errors (ov_read_float returned " + std::to_string(n) + ")");
      return false;
    }
    out.left.insert(out.left.end(), pcm[0], pcm[0] + n);
    out.right.insert(out.right.end(), pcm[1], pcm[1] + n);
  }
}

void PrintEnvelope(const Decoded& d) {
  std::printf("  time   rms/50ms  loudest 10ms\n");
  for (double t = 0.0; t < double(d.left.size()) / kRate; t += 0.05) {
    std::printf("  %5.2f  %7.1f  %7.1f dBFS\n", t, Db(Rms(d, t, t + 0.05)), LoudestWindowDb(d, t, t + 0.05));
  }
}

void CheckSound(const Decoded& d) {
  Expect(static_cast<long>(d.left.size()) == kFrames,
         "decodes to " + std::to_string(kFrames) + " frames, got " + std::to_string(d.left.size()));
  if (d.left.size() < static_cast<std::size_t>(kFrames)) return;

  float peak = 0.0f;
  for (long i = 0; i < kFrames; ++i) peak = std::max({peak, std::fabs(d.left[i]), std::fabs(d.right[i])});
  std::printf("decoded peak %.2f dBFS\n", Db(peak));
  Expect(Db(peak) >= -0.5 && Db(peak) <= -0.1, "decoded peak between -0.5 and -0.1 dBFS");

  // Where the loudest 10 ms of each stretch must fall. Loud bursts and silences are far apart, so
  // the bounds are wide; what they catch is a burst gone missing or sound leaking into the quiet.
  struct Stretch {
    const char* what;
    double from, to, min_db, max_db;
  };
  const Stretch stretches[] = {
      {"first landing at the very start", 0.000, 0.010, -18, 0},
      {"first burst tailing off", 0.35, 0.60, -45, -18},
      {"gap between the bursts", 0.65, 0.90, -200, -55},
      {"second landing", 0.95, 1.05, -18, 0},
      {"second burst tailing off", 1.20, 1.40, -45, -18},
      {"quiet before the last ticks", 1.45, 1.62, -200, -55},
      {"faint ticks near 1.7 s", 1.64, 1.80, -50, -25},
      {"silence at the end", 1.85, 2.088, -200, -70},
  };
  for (const Stretch& s : stretches) {
    const double db = LoudestWindowDb(d, s.from, s.to);
    Expect(db >= s.min_db && db <= s.max_db, std::string(s.what) + ": loudest 10 ms at " + std::to_string(db) +
                                                 " dBFS, wanted " + std::to_string(s.min_db) + " to " +
                                                 std::to_string(s.max_db));
  }

  // Each burst dies away: its first half is louder than its second.
  Expect(Rms(d, 0.00, 0.30) > 2.0 * Rms(d, 0.30, 0.60), "the first burst dies away");
  Expect(Rms(d, 0.95, 1.18) > 2.0 * Rms(d, 1.18, 1.40), "the second burst dies away");

  // The first click comes within a few milliseconds of the start: nothing silent to wait through.
  long first = 0;
  while (first < kFrames && std::fabs(d.left[first]) < 1e-3f && std::fabs(d.right[first]) < 1e-3f) ++first;
  Expect(first <= std::lround(0.005 * kRate),
         "first audible sample within 5 ms of the start, at " + std::to_string(1000.0 * first / kRate) + " ms");

  // The two channels carry the same clicks: their levels agree closely over each burst.
  for (const auto& [from, to] : {std::pair{0.00, 0.60}, std::pair{0.95, 1.40}}) {
    const long a = std::lround(from * kRate), b = std::lround(to * kRate);
    const double diff = ChannelRmsDb(d.left, a, b) - ChannelRmsDb(d.right, a, b);
    Expect(std::fabs(diff) < 1.0, "left and right within 1 dB over " + std::to_string(from) + "-" +
                                      std::to_string(to) + " s, differ by " + std::to_string(diff) + " dB");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_roll_sound FILE.ogg\n");
    return 2;
  }
  OggVorbis_File vf;
  if (ov_fopen(argv[1], &vf) != 0) {
    std::printf("FAIL: %s is not an Ogg Vorbis stream that opens\n", argv[1]);
    return 1;
  }
  CheckFormat(vf);
  Decoded decoded;
  if (Decode(vf, decoded)) {
    PrintEnvelope(decoded);
    CheckSound(decoded);
  }
  ov_clear(&vf);
  std::printf(failures == 0 ? "roll sound OK\n" : "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
