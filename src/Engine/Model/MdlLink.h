// Children linked at the link locations of a parent instance: linking and unlinking, release of
// the records with the parent, the placement of children in the parent's bone pass, and what
// children take from their parent (opacity, sequence, emitters on the parent's surface).
#pragma once
#include "Engine/Model/MdlInstance.h"

// Logged and ignored for a linked child or a key the parent's file lacks; a placeholder child
// cannot be linked until its effects end (logged, nothing linked).
void ModelLink(ModelInstance * parent, uint32_t key, ModelInstance * child, uint32_t flags);
// Child `index` of the location leaves it (the last takes its place): emitters detached, link
// flags cleared, the parent's reference dropped.
void ModelUnlinkAt(ModelInstance * parent, ModelLinkLocation * link, size_t index);
// The record's children lose their link and the parent's reference (the parent goes, or its
// records are rebuilt without the key).
void ModelReleaseLinkRecord(ModelLinkLocation * link);
// The child's emitters of the model-surface kind emit from the parent's geosets (or from no
// model when `attach` is false).
void ModelAttachChildClouds(ModelInstance * parent, ModelInstance * child, bool attach);
// After a build: every linked child's emitters on the new render model.
void ModelAttachLinkedClouds(ModelInstance * parent);
// In the bone pass, with the bone's matrix on the world stack and the location's record placed:
// the children at the location.
void ModelPlaceChildren(const ModelLinkLocation & link, const Vec3 & offset);
// The child ends the parent's frame at `position`: its level of detail is chosen again only when
// that differs from where it stood before the parent's bone pass.
void ModelSettleChild(ModelInstance * child, Vec3 position);
// A new primary sequence of the parent reaches the children that follow it.
void ModelPassSequence(ModelInstance * parent, uint32_t id);
// The parent's opacity call repeated on the children that follow it.
void ModelPassOpacity(ModelInstance * parent, uint32_t value, uint32_t mode);
