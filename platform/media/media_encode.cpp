// The encoder of the demo data: FLAC and Ogg Vorbis sound, Ogg Theora video
// with a Vorbis track, from 16-bit samples and 0xAARRGGBB pictures, written
// to a temporary name and renamed when whole.
// Depends on FFmpeg 5.1 (libavformat, libavcodec, libswresample, libswscale).
#include "platform/media/media.h"

#include "platform/media/media_local.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <limits>
#include <string>

// ---- Types -----------------------------------------------------------------

namespace {

// Turns the caller's samples and pictures into a finished media file through FFmpeg. Each public
// function puts an Output on its stack, which holds the muxer, the codecs, one reused frame and
// packet and the error text, and whose destructor frees whatever a failed step left. The order is
// fixed: check the arguments, openOutput, addStream and openStream for each stream, begin for the
// header, frames through encode, a null frame to drain each encoder, then finish. The first
// failing step ends the run, its mdResult passed straight up and its text kept in the Output.
constexpr uint32_t kMinRate = 8000, kMaxRate = 192000;
constexpr uint32_t kMaxFps = 120;
constexpr uint32_t kMinEdge = 16;

struct Stream {
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  int64_t next = 0;  // time stamp of the next frame, codec time base
};

// One output file being written.
struct Output {
  AVFormatContext* format = nullptr;
  Stream audio, video;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwrContext* resampler = nullptr;
  SwsContext* scaler = nullptr;
  std::string temp, error;

  // Runs after success and failure alike, so members may still be null here; the FFmpeg free calls
  // accept that.
  ~Output() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    sws_freeContext(scaler);
    avcodec_free_context(&audio.codec);
    avcodec_free_context(&video.codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
    // finish clears temp once the rename worked, so a name still set means the file was not
    // completed and must go. It is removed after the close above, since an open file cannot be
    // deleted on every platform.
    if (!temp.empty()) std::remove(temp.c_str());
  }
};

// ---- Internal functions ----------------------------------------------------

mdResult failWith(Output* out, mdResult result, const std::string& text) {
  out->error = text;
  return result;
}

std::string avText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Each refusal uses the comma operator: the text is assigned to *why, then the code after the
// comma is returned. The rate range here is narrower than the one mdSoundFits allows.
mdResult checkPcm(const mdPcm& pcm, std::string* why) {
  if (!pcm.samples || pcm.frames == 0) return *why = "no samples", MD_ERR_INVALIDPARAM;
  if (!mdSoundFits(pcm.channels, pcm.rate) || pcm.rate < kMinRate || pcm.rate > kMaxRate)
    return *why = "sound of " + std::to_string(pcm.channels) + " channels at " + std::to_string(pcm.rate) + " Hz",
           MD_ERR_TOOLARGE;
  // Keeps frames x channels x 2 bytes within size_t; the channel count is known to be non-zero by
  // now. With a 32-bit size_t and stereo the limit is 4294967295 / 2 / 2 = 1073741823 frames.
  if (pcm.frames > std::numeric_limits<size_t>::max() / pcm.channels / sizeof(int16_t))
    return *why = "too many samples", MD_ERR_TOOLARGE;
  return MD_OK;
}

mdResult openOutput(Output* out, const char* path, const char* container) {
  out->temp = std::string(path) + ".tmp";
  // The container is given by name because the temporary name ends in ".tmp", from which no muxer
  // could be guessed.
  int r = avformat_alloc_output_context2(&out->format, nullptr, container, out->temp.c_str());
  if (r < 0 || !out->format) return failWith(out, MD_ERR_UNSUPPORTED, std::string("no muxer ") + container);
  out->frame = av_frame_alloc();
  out->packet = av_packet_alloc();
  if (!out->frame || !out->packet) return failWith(out, MD_ERR_OUTOFMEMORY, "out of memory");
  return MD_OK;
}

// Leaves the codec context unopened and hands it back in *made, so that the caller can set format,
// size and quality before openStream.
mdResult addStream(Output* out, Stream* s, const char* encoderName, AVCodecContext** made) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (!encoder) return failWith(out, MD_ERR_UNSUPPORTED, std::string("no encoder ") + encoderName);
  s->stream = avformat_new_stream(out->format, nullptr);
  s->codec = avcodec_alloc_context3(encoder);
  if (!s->stream || !s->codec) return failWith(out, MD_ERR_OUTOFMEMORY, "out of memory");
  // Such containers want the codec headers once in the file header, not in the packets. The flag
  // counts only if set before the encoder is opened.
  if (out->format->oformat->flags & AVFMT_GLOBALHEADER) s->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  *made = s->codec;
  return MD_OK;
}

mdResult openStream(Output* out, Stream* s) {
  int r = avcodec_open2(s->codec, s->codec->codec, nullptr);
  if (r < 0) return failWith(out, MD_ERR_UNSUPPORTED, "cannot open the encoder: " + avText(r));
  // Copied after the open, because opening the encoder is what fills in its header data for the
  // muxer.
  r = avcodec_parameters_from_context(s->stream->codecpar, s->codec);
  if (r < 0) return failWith(out, MD_ERR_GENERIC, avText(r));
  s->stream->time_base = s->codec->time_base;
  return MD_OK;
}

// Sends a frame (null: the end) and writes every packet the encoder has.
mdResult encode(Output* out, Stream* s, AVFrame* frame) {
  int r = avcodec_send_frame(s->codec, frame);
  if (r < 0) return failWith(out, MD_ERR_GENERIC, "encoding failed: " + avText(r));
  for (;;) {
    r = avcodec_receive_packet(s->codec, out->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return MD_OK;
    if (r < 0) return failWith(out, MD_ERR_GENERIC, "encoding failed: " + avText(r));
    // The muxer may have replaced the stream's time base while writing the header. Stamp 1 at 1/25
    // s, for instance, would become 40 in a stream counting in 1/1000 s.
    av_packet_rescale_ts(out->packet, s->codec->time_base, s->stream->time_base);
    out->packet->stream_index = s->stream->index;
    // Takes over the packet's data and leaves the packet blank, so the same one serves the next
    // turn.
    r = av_interleaved_write_frame(out->format, out->packet);
    if (r < 0) return failWith(out, MD_ERR_GENERIC, "writing failed: " + avText(r));
  }
}

mdResult setUpAudio(Output* out, const char* encoderName, const mdPcm& pcm) {
  AVCodecContext* c = nullptr;
  if (mdResult r = addStream(out, &out->audio, encoderName, &c); r != MD_OK) return r;
  const AVCodec* encoder = c->codec;
  // Takes the first sample format the encoder lists; the resampler set up below bridges from the
  // caller's 16-bit samples.
  c->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  c->sample_rate = static_cast<int>(pcm.rate);
  av_channel_layout_default(&c->ch_layout, static_cast<int>(pcm.channels));
  // One tick is one sample, so the time stamps in writeAudio are plain sample counts.
  c->time_base = AVRational{1, static_cast<int>(pcm.rate)};
  if (c->codec_id == AV_CODEC_ID_VORBIS) {
    // Without this flag global_quality is not used; with it the encoder aims at a constant quality
    // instead of a bit rate.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = 6 * FF_QP2LAMBDA;
  }
  if (mdResult r = openStream(out, &out->audio); r != MD_OK) return r;
  // Layout and rate are the same on both sides: only the sample format changes, so n frames in
  // give n frames out, which writeAudio insists on.
  int ok = swr_alloc_set_opts2(&out->resampler, &c->ch_layout, c->sample_fmt, c->sample_rate, &c->ch_layout,
                               AV_SAMPLE_FMT_S16, c->sample_rate, 0, nullptr);
  if (ok < 0 || swr_init(out->resampler) < 0) return failWith(out, MD_ERR_GENERIC, "no sample converter");
  return MD_OK;
}

// Feeds the samples in the encoder's frame size, converted to its format.
mdResult writeAudio(Output* out, const mdPcm& pcm) {
  AVCodecContext* c = out->audio.codec;
  // The encoder set frame_size when it was opened; 0 means it takes any size. With a step of 1024,
  // 2500 frames go out as 1024, 1024 and 452, stamped 0, 1024 and 2048.
  int step = c->frame_size > 0 ? c->frame_size : 1024;
  for (size_t done = 0; done < pcm.frames;) {
    int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(step), pcm.frames - done));
    AVFrame* f = out->frame;
    // The encoder may still hold the last buffer, so each turn drops this reference and allocates
    // anew. Unref also resets the fields, which is why they are set again.
    av_frame_unref(f);
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    f->nb_samples = n;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0)
      return failWith(out, MD_ERR_OUTOFMEMORY, "out of memory");
    // Interleaved samples: frame 1024 of a stereo sound starts at sample 2048.
    const auto* in = reinterpret_cast<const uint8_t*>(pcm.samples + done * pcm.channels);
    if (swr_convert(out->resampler, f->extended_data, n, &in, n) != n)
      return failWith(out, MD_ERR_GENERIC, "sample conversion failed");
    f->pts = out->audio.next;
    out->audio.next += n;
    done += static_cast<size_t>(n);
    if (mdResult r = encode(out, &out->audio, f); r != MD_OK) return r;
  }
  return encode(out, &out->audio, nullptr);
}

mdResult finish(Output* out, const char* path) {
  // Every encoder must have been drained first, as the trailer closes the container.
  int r = av_write_trailer(out->format);
  if (r < 0) return failWith(out, MD_ERR_GENERIC, "writing failed: " + avText(r));
  // Closing flushes buffered bytes, so a write error may first show up here; checking it keeps a
  // truncated file from being renamed. The pointer becomes null, so the destructor does not close
  // again.
  r = avio_closep(&out->format->pb);
  if (r < 0) return failWith(out, MD_ERR_GENERIC, "writing failed: " + avText(r));
  if (std::rename(out->temp.c_str(), path) != 0)
    return failWith(out, MD_ERR_GENERIC, "cannot rename to " + std::string(path));
  out->temp.clear();
  return MD_OK;
}

// Call once all streams are added and opened: the header describes them, and none can be added
// after it.
mdResult begin(Output* out, const char* path) {
  int r = avio_open(&out->format->pb, out->temp.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) return failWith(out, MD_ERR_NOTFOUND, "cannot write " + out->temp + ": " + avText(r));
  r = avformat_write_header(out->format, nullptr);
  if (r < 0) return failWith(out, MD_ERR_GENERIC, std::string(path) + ": " + avText(r));
  return MD_OK;
}

mdResult encodeAudio(Output* out, const char* path, mdAudioCodec codec, const mdPcm& pcm) {
  if (!path || !*path) return failWith(out, MD_ERR_INVALIDPARAM, "no file name");
  if (codec != MD_AUDIO_FLAC && codec != MD_AUDIO_VORBIS)
    return failWith(out, MD_ERR_INVALIDPARAM, "no such codec");
  std::string why;
  // Arguments are checked before openOutput sets the temporary name, so a refused call touches no
  // file.
  if (mdResult r = checkPcm(pcm, &why); r != MD_OK) return failWith(out, r, why);
  bool flac = codec == MD_AUDIO_FLAC;
  if (mdResult r = openOutput(out, path, flac ? "flac" : "ogg"); r != MD_OK) return r;
  if (mdResult r = setUpAudio(out, flac ? "flac" : "libvorbis", pcm); r != MD_OK) return r;
  if (mdResult r = begin(out, path); r != MD_OK) return r;
  if (mdResult r = writeAudio(out, pcm); r != MD_OK) return r;
  return finish(out, path);
}

mdResult encodeVideo(Output* out, const char* path, const mdPictures& pictures, const mdPcm& pcm) {
  if (!path || !*path) return failWith(out, MD_ERR_INVALIDPARAM, "no file name");
  if (!pictures.pixels || pictures.count == 0) return failWith(out, MD_ERR_INVALIDPARAM, "no pictures");
  // YUV420P stores colour at half width and height, 160 x 120 for a 320 x 240 picture, hence the
  // even sides. Too small or odd sizes also answer MD_ERR_TOOLARGE.
  if (!mdPictureFits(pictures.width, pictures.height) || pictures.width < kMinEdge || pictures.height < kMinEdge ||
      pictures.width % 2 || pictures.height % 2)
    return failWith(out, MD_ERR_TOOLARGE,
                    "picture of " + std::to_string(pictures.width) + " x " + std::to_string(pictures.height));
  if (pictures.fps < 1 || pictures.fps > kMaxFps) return failWith(out, MD_ERR_INVALIDPARAM, "bad frame rate");
  // With no frames the rest of pcm is neither checked nor used.
  bool sound = pcm.frames > 0;
  std::string why;
  if (sound) {
    if (mdResult r = checkPcm(pcm, &why); r != MD_OK) return failWith(out, r, why);
  }
  if (mdResult r = openOutput(out, path, "ogg"); r != MD_OK) return r;
  AVCodecContext* c = nullptr;
  if (mdResult r = addStream(out, &out->video, "libtheora", &c); r != MD_OK) return r;
  c->width = static_cast<int>(pictures.width);
  c->height = static_cast<int>(pictures.height);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick is one picture: at 25 fps, picture 50 is stamped 50 and shows at 2 s.
  c->time_base = AVRational{1, static_cast<int>(pictures.fps)};
  c->framerate = AVRational{static_cast<int>(pictures.fps), 1};
  // A key frame at least once a second, since a group is as many pictures as fps.
  c->gop_size = static_cast<int>(pictures.fps);
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = 10 * FF_QP2LAMBDA;
  if (mdResult r = openStream(out, &out->video); r != MD_OK) return r;
  if (sound) {
    if (mdResult r = setUpAudio(out, "libvorbis", pcm); r != MD_OK) return r;
  }
  // Source and target size are equal, so only the pixel format changes. A 0xAARRGGBB word lies in
  // little-endian memory as B, G, R, A, hence BGRA.
  out->scaler = sws_getContext(c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height, c->pix_fmt, SWS_POINT,
                               nullptr, nullptr, nullptr);
  if (!out->scaler) return failWith(out, MD_ERR_GENERIC, "no picture converter");
  if (mdResult r = begin(out, path); r != MD_OK) return r;

  // Widened before multiplying, so that words * i below is reckoned in size_t and not in 32 bits.
  size_t words = static_cast<size_t>(pictures.width) * pictures.height;
  for (uint32_t i = 0; i < pictures.count; i++) {
    AVFrame* f = out->frame;
    av_frame_unref(f);
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    if (av_frame_get_buffer(f, 0) < 0) return failWith(out, MD_ERR_OUTOFMEMORY, "out of memory");
    const auto* in = reinterpret_cast<const uint8_t*>(pictures.pixels + words * i);
    const uint8_t* planes[1] = {in};
    int strides[1] = {c->width * 4};
    sws_scale(out->scaler, planes, strides, 0, c->height, f->data, f->linesize);
    f->pts = out->video.next++;
    if (mdResult r = encode(out, &out->video, f); r != MD_OK) return r;
  }
  // The pictures are drained here, the sound at the end of writeAudio; both come before the
  // trailer.
  if (mdResult r = encode(out, &out->video, nullptr); r != MD_OK) return r;
  if (sound) {
    if (mdResult r = writeAudio(out, pcm); r != MD_OK) return r;
  }
  return finish(out, path);
}

}  // namespace

// ---- Public functions ------------------------------------------------------

mdResult mdEncodeAudio(const char* path, mdAudioCodec codec, const mdPcm& pcm, std::string* error) {
  mdQuietLibraries();
  Output out;
  mdResult result = encodeAudio(&out, path, codec, pcm);
  // Copied before out is destroyed; on success the text is empty, which clears whatever the
  // caller's string held.
  if (error) *error = out.error;
  return result;
}

mdResult mdEncodeVideo(const char* path, const mdPictures& pictures, const mdPcm& pcm, std::string* error) {
  mdQuietLibraries();
  Output out;
  mdResult result = encodeVideo(&out, path, pictures, pcm);
  if (error) *error = out.error;
  return result;
}
