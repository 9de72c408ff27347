// Helpers of the kind tests (see kindtest.h).
#include "modeldb/kinds/tests/kindtest.h"

namespace drovak::kindtest {

namespace {

// Builds the sample tree that the kind tests save, copy and empty, and compares loads on several
// threads with a load on one. everyKind() hangs nodes below a folder through child(), so
// destroying the root frees them all together with the strings and arrays handed to them. The
// thread check takes any file's bytes, keeps the result and reports of a one-thread load as its
// reference, and repeats the load with workers against it.
modOBJECT* child(modOBJECT* parent, uint32_t code) {
  modOBJECT* n = modCreate(code);
  EXPECT_NE(n, nullptr);
  modAttach(n, parent);
  return n;
}

// Leaves the name to the kind's own callback, for nodes that get none through modSetName. The
// node's id or keys are set before the call.
void restoreName(modOBJECT* n) { _modCallCBFunc(nullptr, n, MOD_MSG_RESTORE_NAME, 0); }

}  // namespace

// The keys go in by rising time, which keeps the list in order; key 2 has flag 0, time 2 and value
// 4. The caller owns the spline until it hands it to a node.
r3dSpline* hermite(int keys) {
  r3dSpline* s = r3dSplCreate(R3D_SPL_HERMITE, R3D_SPL_EXTRAPOLATE, 7);
  for (int i = 0; i < keys; ++i) {
    r3dSPLKEYH k{static_cast<uint32_t>(i & 1), static_cast<float>(i), 2.0f * i, 0.5f, -0.5f};
    r3dSplInsertKey(s, i, &k);
  }
  return s;
}

// Fixed-size fields are filled with setText(); pointer fields get memory of their own from
// vekStrDup or vekCalloc, because the node frees them.
modOBJECT* everyKind() {
  modOBJECT* root = modCreate(MOD_FOLDER);
  as<modFOLDER>(root)->code = MOD_MESH;
  as<modFOLDER>(root)->text = vekStrDup("meshes of the level");

  modOBJECT* desc = child(root, MOD_DESCR);
  as<modDESC>(desc)->value = 0x20001;
  setText(as<modDESC>(desc)->text, "level header");
  modAddKey(desc, "App", "Vekstan QV Game file");
  modAddKey(desc, "TexPath", "textures");
  restoreName(desc);

  modOBJECT* empt = child(root, MOD_EMPTY);
  modSetName(empt, "note");
  modAddKey(empt, "NoteData", "text of the note");

  modOBJECT* model = child(root, MOD_MODEL);
  modSetName(model, "car");
  model->exState = MOD_MOD_STX_ANIMATION;
  modMODEL* m = as<modMODEL>(model);
  setText(m->className, "RaceCar");
  setText(m->name2, "second");
  setText(m->name3, "third");
  m->initSequence = 2;
  m->initTime = 0.25f;
  m->extFile = vekStrDup("cars\\body.qv");

  modOBJECT* seq = child(model, MOD_SEQUENCE);
  seq->id = 0;
  seq->exState = 0x02;
  modSetName(seq, "run");
  modSEQUENCE* q = as<modSEQUENCE>(seq);
  q->frameRate = 25;
  q->frameCount = 100;
  q->speed = 1.5f;
  q->loopStart = 2;
  q->loopEnd = 90;

  modOBJECT* inst = child(model, MOD_INSTANCE);
  modSetName(inst, "wheel");
  modGetTRS(inst)->pos = {1.0f, 2.0f, 3.0f};
  modGetTRS(inst)->rot = {0.0f, 90.0f, 0.0f};
  setText(as<modINSTANCE>(inst)->name1, "wheel.qv");
  setText(as<modINSTANCE>(inst)->name2, "front");

  modOBJECT* mark = child(model, MOD_MARKER);
  modSetName(mark, "start");
  modGetTRS(mark)->scale = {2.0f, 2.0f, 2.0f};

  modOBJECT* dynm = child(model, MOD_DYNAMIC);
  modSetName(dynm, "door");
  setText(as<modDYNAMIC>(dynm)->text, "hinge");
  as<modDYNAMIC>(dynm)->p = {1.0f, 0.0f, 0.0f};
  as<modDYNAMIC>(dynm)->q = {0.0f, 1.0f, 0.0f};

  modOBJECT* anim = child(model, MOD_ANIMATION);
  anim->id = 0;
  restoreName(anim);
  modANIM* a = as<modANIM>(anim);
  a->pos = {1.0f, 2.0f, 3.0f};
  a->rot = {10.0f, 20.0f, 30.0f};
  a->entryCount = 2;
  // The array's length must equal entryCount, by which the entries are walked.
  a->entries = static_cast<modANIMENTRY*>(vekCalloc(2, sizeof(modANIMENTRY)));
  a->entries[0] = {1, "first", 2};
  a->entries[1] = {3, "second", 4};

  modOBJECT* spl = child(anim, MOD_SPLINE);
  modSPLINE* s = as<modSPLINE>(spl);
  s->channel = 'ROTY';
  // The spline the node already holds is freed before its pointer is overwritten, or it would
  // leak.
  r3dSplDestroy(s->spline);
  s->spline = hermite(3);
  modSetName(spl, "turn");

  modOBJECT* empty = child(model, MOD_SPLINE);
  as<modSPLINE>(empty)->channel = 'TREV';
  r3dSplDestroy(as<modSPLINE>(empty)->spline);
  // A spline without keys is a case of its own: the object exists and has a kind and settings to
  // save, unlike a null pointer.
  as<modSPLINE>(empty)->spline = r3dSplCreate(R3D_SPL_STEP, R3D_SPL_WRAP, -3);
  modSetName(empty, "no keys");

  modOBJECT* cnst = child(model, MOD_CONSTRAINT);
  modCONSTRAINT* c = as<modCONSTRAINT>(cnst);
  c->volumeScale = 1.25f;
  c->radius = 4.0f;
  c->p = {0.0f, 0.5f, 0.0f};
  c->itemCount = 2;
  c->items = static_cast<modCNSTITEM*>(vekCalloc(2, sizeof(modCNSTITEM)));
  c->items[0] = {MOD_CNST_BOX, 0.0f, "body"};
  c->items[1] = {MOD_CNST_SPHERE, 1.5f, "wheel"};

  modOBJECT* scri = child(model, MOD_SCRIPT);
  scri->exState = MOD_SCRI_STX_SCRAMBLED;
  const char text[] = "Section Keys Car\n  Speed = 2.5\nEnd\n";
  // Leaves out the closing zero, which sizeof counts.
  as<modSCRIPT>(scri)->length = sizeof(text) - 1;
  as<modSCRIPT>(scri)->text = vekStrDup(text);

  modOBJECT* litd = child(root, MOD_LIGHT);
  modSetName(litd, "sun");
  as<modLIGHT>(litd)->colourA[1] = 0.5f;
  as<modLIGHT>(litd)->params[14] = 0.25f;

  modOBJECT* camr = child(root, MOD_CAMERA);
  modSetName(camr, "Intro");
  as<modCAMERA>(camr)->dir = {0.0f, 0.0f, 1.0f};
  as<modCAMERA>(camr)->params[4] = 70.0f;

  modOBJECT* snch = child(root, MOD_SNDCHANNEL);
  modSetName(snch, "Dialog sounds");
  as<modSNDCHANNEL>(snch)->valueA = 0.5f;
  setText(as<modSNDCHANNEL>(snch)->name, "dialog");

  modOBJECT* sond = child(snch, MOD_SOUND);
  modSetName(sond, "click");
  modSOUND* so = as<modSOUND>(sond);
  so->nameCount = 3;
  so->names = static_cast<char**>(vekCalloc(3, sizeof(char*)));
  so->names[0] = vekStrDup("click1.wav");
  so->names[1] = vekStrDup("click2.wav");
  // An empty name is still an allocated string, so every one of the nameCount pointers can be
  // read.
  so->names[2] = vekStrDup("");
  so->text = vekStrDup("menu");
  so->valueA = 1;
  so->valueB = 2;
  setText(so->linked, "clack");
  so->valueC = 3;
  so->valueD = 4;
  return root;
}

void expectLoadsAsOnOneThread(drovak::testing::Reports& reports, const std::vector<uint8_t>& bytes,
                              const char* what) {
  using namespace drovak::testing;
  reports.errors.clear();
  reports.warnings.clear();
  modbSetLoadThreads(1);
  modOBJECT* serial = loadQV(bytes);
  // Copied, because the lists are cleared before each round with workers.
  const std::vector<std::string> errors = reports.errors, warnings = reports.warnings;
  const std::vector<uint8_t> saved = serial ? saveQV(serial) : std::vector<uint8_t>{};
  modbSetLoadThreads(4);
  // Repeated because a fault that depends on the timing of the workers need not show in the first
  // load.
  for (int round = 0; round < 3; ++round) {
    reports.errors.clear();
    reports.warnings.clear();
    modOBJECT* ahead = loadQV(bytes);
    // Both loads may be refused: a damaged file passes when the reports are equal too.
    EXPECT_EQ(ahead == nullptr, serial == nullptr) << what;
    EXPECT_EQ(reports.errors, errors) << what;
    EXPECT_EQ(reports.warnings, warnings) << what;
    if (ahead && serial) {
      expectSameTree(serial, ahead);
      EXPECT_EQ(saveQV(ahead), saved) << what;
    }
    modDestroy(ahead);
  }
  modDestroy(serial);
}

}  // namespace drovak::kindtest
