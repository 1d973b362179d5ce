#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/render/Particles.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The makeover: lipstick, eyeliner and hair, each a button. A step pulses the character's
// animation bools, changes the look (slot 0 of `skm`) and plays particle effects; the hair
// step loads scene 5 five seconds later. Presses are not tracked: their sequences overlap and
// the last look written wins.
class MakeOver : public SceneScript {
 public:
  Ref<AnimationController> ANIM;
  Ref<SkinnedMeshRenderer> skm;
  Ref<SkinnedMeshRenderer> lash1;
  Ref<SkinnedMeshRenderer> lash2;
  List<Material> mat;  // the looks: 0 lipstick, 1 first eye, 2 both eyes, 3 hair
  Ref<SkinnedMeshRenderer> mesh;
  Ref<SceneObject> end;
  Ref<SceneObject> final;
  Ref<SceneObject> lipstick;
  Ref<SceneObject> liner;
  Material evelash;
  Ref<Particles> psys;
  Ref<Particles> lips;
  Ref<Particles> eve1;
  Ref<Particles> eye2;

  void SetLipstik();
  void SetEye();
  void SetHair();
  static void describe(ClassBinder<MakeOver>& d);

 private:
  TimedSequence delay();
  TimedSequence odelay();
  TimedSequence reload();
  TimedSequence mints();
  // Slot 0 of `skm` takes look i; a missing look throws and ends the step.
  void putOnLook(size_t i);

  bool hair = false;
};

}  // namespace ts
