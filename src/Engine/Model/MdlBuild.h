// The steps of building an instance's render objects: the checks and key resolution made once per
// geometry, the shared geosets, and the per-instance effect parts.
#pragma once
#include "Engine/Model/MdlInstance.h"

// What the loader cannot see, the geometry against its file: false (logged once per model) when
// the build would trip over a reference that the file lacks.
bool     ModelBuildCheck(const ModelFile * file, const ModelGeometry * geometry);
// Turns the track keys of the geometry into indexes of the file's tracks (once per geometry).
void     ModelResolveKeys(ModelFile * file, ModelGeometry * geometry);
// The 1-based index of the track with `key` among `tracks` (offsets into the file's data), 0
// for none or for key 0.
uint32_t ModelFindTrack(const ModelFile * file, const std::vector<uint32_t> & tracks, uint32_t key);
// The keys of track `index` (1-based): times in seconds and their 32-bit values.
void     ModelTrackKeys(const ModelFile * file, const std::vector<uint32_t> & tracks, uint32_t index,
                        std::vector<float> * times, std::vector<uint32_t> * values);
// The level-of-detail table of the geometry (once per geometry).
void     ModelGeometryBuildGeosets(ModelGeometry * geometry);

// Everything the build made for the instance (material sets, render model, effect parts, lights,
// ambient sounds) closed, as before its first build.
void ModelReleaseRender(ModelInstance * instance);

// The effect parts of a new instance, appended to `parts` in part order.
void ModelBuildClouds(ModelInstance * instance, std::vector<HandleRec *> * parts);
void ModelBuildCloth(ModelInstance * instance, std::vector<HandleRec *> * parts);
void ModelBuildLightning(ModelInstance * instance, std::vector<HandleRec *> * parts);
void ModelBuildStreaks(ModelInstance * instance, std::vector<HandleRec *> * parts);
