// Recording driver table, camera and fixture of the front-end tests.
#include "engine/rend/tests/rendtest.h"

namespace rendtest {

namespace {

// Driver slots are plain function pointers, so the lambdas below cannot capture anything; they
// write to this one recorder, which SetUp resets for each test.
Recorder g_rec;

void note(const char* name) { g_rec.calls.emplace_back(name); }

// Cuts a world polygon down to the screen form so that tests read both kinds alike. A null
// material counts as flags 0, and vertex fields not copied stay zero.
ScreenPoly worldAsScreen(int32_t n, const rendWVERTEX* v, const rendMATERIAL* m) {
  ScreenPoly p{{}, m ? m->flags : 0};
  for (int32_t i = 0; i < n; ++i) {
    rendVERTEX s{};
    s.x = v[i].x, s.y = v[i].y, s.z = v[i].z, s.color = v[i].color, s.u = v[i].u, s.v = v[i].v;
    p.v.push_back(s);
  }
  return p;
}

// Slots not filled in here stay null from the zeroed start; the world polygon slot is one of them,
// added on request by installRecordingDriver.
const rendDRIVER kRecording = [] {
  rendDRIVER d{};
  d.softTri = [](int32_t, const rendVERTEX*, const rendMATERIAL*) { return note("s0"), 0; };
  d.objUpdate = [](objINSTANCE*, uint32_t mask) { return note("s2"), g_rec.updateMasks.push_back(mask), 1; };
  d.objRelease = [](objINSTANCE*) { return note("s3"), 1; };
  d.objShare = [](objINSTANCE*, objINSTANCE*, int32_t) { return note("s4"), 7; };
  d.objDraw = [](objINSTANCE* o, int32_t, int32_t, int32_t) {
    note("s5");
    g_rec.drawn.push_back(o);
    // A test can plant an answer for one object in drawAnswer; an object without an entry gets 0.
    auto it = g_rec.drawAnswer.find(o);
    return it == g_rec.drawAnswer.end() ? 0 : it->second;
  };
  d.objPreDraw = [](objINSTANCE*, int32_t, int32_t) { return note("s6"), 0; };
  d.objPostDraw = [](objINSTANCE*, int32_t, int32_t) { return note("s7"), 0; };
  d.beginView = [](r3dCamera*) { note("s9"); };
  d.viewDone = [] { note("s10"); };
  d.preFlush = [] { note("s11"); };
  d.postFlush = [] { note("s12"); };
  d.screenLine = [](const rendVERTEX* a, const rendVERTEX* b, const rendMATERIAL*) {
    note("s13");
    g_rec.screenLines.emplace_back(*a, *b);
    return 1;
  };
  d.screenPoly = [](int32_t n, rendVERTEX* v, const rendMATERIAL* m) {
    note("s15");
    // The vertices are copied, so a test can still read them after the caller's array is gone or
    // reused.
    g_rec.screenPolys.push_back(ScreenPoly{std::vector<rendVERTEX>(v, v + n), m ? m->flags : 0});
    return g_rec.screenPolyAnswer;
  };
  d.blend = [](uint32_t) { note("s17"); };
  d.material = [](const rendMATERIAL*) { return note("s18"), 1; };
  d.flush = [] { return note("s19"), 1; };
  d.shader = [](int32_t code, objINSTANCE*, int32_t) { return note("s21"), g_rec.shaderCodes.push_back(code), 1; };
  d.setLight = [](int32_t, const rendLIGHT*) { note("s22"); };
  d.lightOn = [](int32_t, int32_t) { note("s23"); };
  d.ambient = [](uint32_t) { note("s24"); };
  d.objBatch = [](int32_t end) { note(end ? "s25end" : "s25begin"); };
  return d;
}();

}  // namespace

Recorder& rec() { return g_rec; }

void installRecordingDriver(bool worldPolys) {
  rendDRIVER keep;
  rendGetDriver(&keep);
  rendDRIVER d = kRecording;
  // rendSetDriver takes type and flags along with the table, and kRecording has both zero; without
  // this copy the cull flag set in SetUp would be lost.
  d.type = keep.type;
  d.flags = keep.flags;
  if (worldPolys) {
    d.worldPoly = [](int32_t n, const rendWVERTEX* v, const rendMATERIAL* m) {
      note("s16");
      g_rec.worldPolys.push_back(worldAsScreen(n, v, m));
      return 1;
    };
    rendSetWorldPoly2CB([](int32_t n, const rendWVERTEX* v, const rendMATERIAL* m) {
      note("poly2");
      g_rec.worldPolys.push_back(worldAsScreen(n, v, m));
      return 1;
    });
  }
  rendSetDriver(&d);
}

int countCalls(const std::string& name) {
  int n = 0;
  for (const std::string& c : g_rec.calls) n += c == name;
  return n;
}

void setupCamera(r3dCamera* cam, float viewportW, float viewportH) {
  r3dCameraInit(cam);
  r3dCameraSetViewport(cam, 0, 0, viewportW, viewportH);
  const r3dV pos{0, 0, 0}, dir{0, 0, 1}, up{0, 1, 0};
  r3dCameraSetPosDirUp(cam, &pos, &dir, &up);
}

objINSTANCE* makeNode(const r3dV& at, int32_t faces) {
  objINSTANCE* o = objCreate();
  o->faceCount = faces;
  o->layerMask = 0xffffffffu;
  // A cube of side 2 around the point: for (0, 0, 10) z runs from 9 to 11, straight ahead of the
  // camera from setupCamera.
  o->box = BBOX{at.x - 1, at.y - 1, at.z - 1, at.x + 1, at.y + 1, at.z + 1};
  return o;
}

void RendFixture::SetUp() {
  g_rec = Recorder{};
  // rendInit clears the driver table, so the install has to follow it; the flags are set before
  // the install, which carries them over.
  ASSERT_EQ(rendInit(64), 1);
  rendClearFlags(0xffff);
  rendSetFlags(REND_F_CULL);
  rendSetLayer(-1);
  installRecordingDriver(false);
  setupCamera(&cam);
}

void RendFixture::TearDown() {
  rendEndFrame();
  rendTermDeferred();
  rendSetParticleHooks(nullptr);
  rendTerm();
  // The objects go last, so no shutdown step above runs with a root destroyed here.
  for (objINSTANCE* o : roots) objDestroy(o);
}

void RendFixture::beginView() {
  rendBeginFrame();
  rendBeginView(&cam);
}

void RendFixture::endView() {
  // The view closes before its frame. Polygons queued since beginView are in the log once this
  // method returns, so check it afterwards.
  rendEndView();
  rendEndFrame();
}

}  // namespace rendtest
