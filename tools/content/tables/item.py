"""Item tables: dye shades, item-name parts, craft recipes, item types, books, preview equipment,
PvP items and upgrades."""
import composites
from formats.cpp import CppFile, F32
from rng import Rng


def modifier(rng):
    return (rng.below(1024) << 20) | (rng.below(1024) << 8) | rng.below(256)


IDENTITY = (128, 64, 0, 64, 128)


def transform(rng):
    return [rng.below(256) for _ in range(5)]


def build(ctx):
    rng = Rng("items")
    reg = ctx.registry
    cpp = CppFile("Item tables.")
    data = ctx.data

    data["dye_values"] = [[transform(rng) for _ in range(50)] for _ in range(14)]
    # Dyes 0 (none) and 1 leave the texture as it is.
    data["dye_values"][0] = data["dye_values"][1] = [list(IDENTITY) for _ in range(50)]
    cpp.table("uint8_t", "DYE_VALUES", data["dye_values"], "CONST_DYES",
              "[CONST_DYE_SHADES][CONST_COLOR_TRANSFORM_BYTES]")

    data["item_name_texts"] = reg.texts("item", 549)
    data["item_name_texts2"] = reg.texts("item", 354)
    cpp.table("TextId", "ITEM_NAME_TEXTS", data["item_name_texts"], "CONST_ITEM_NAME_PARTS")
    cpp.table("TextId", "ITEM_NAME_TEXTS2", data["item_name_texts2"], "CONST_ITEM_NAME_PARTS2")

    rows, recipes = [], []
    for _ in range(1498):
        ingredients = []
        for _ in range(rng.between(1, 4)):
            ingredients.append({"material": rng.below(40), "quantity": rng.between(1, 250),
                                "unitValue": float(F32(rng.between(1, 400) / 4)), "weight": float(F32(rng.between(1, 8) / 4))})
        total = F32(sum(i["quantity"] * i["unitValue"] * i["weight"] for i in ingredients))
        points = 0 if rng.chance(4, 5) else rng.choice((1, 15))
        rec = {"value": float(total), "gold": rng.below(200) * 5, "points": points, "ingredients": ingredients}
        recipes.append(rec)
        local = cpp.local("ConstCraftIngredient",
                          [[i["material"], i["quantity"], F32(i["unitValue"]), F32(i["weight"])] for i in ingredients])
        rows.append([total, rec["gold"], points, len(ingredients), local])
    cpp.table("ConstCraftRecipe", "CRAFT_RECIPES", rows, "CONST_CRAFT_RECIPES")
    data["craft_recipes"] = recipes

    order = rng.shuffle(list(range(41)))
    data["item_types"] = [{"name": reg.text("item"), "classByte": rng.below(4), "order": order[n]} for n in range(41)]
    cpp.table("ConstItemTypeInfo", "ITEM_TYPES", [[t["name"], t["classByte"], t["order"]] for t in data["item_types"]],
              "CONST_ITEM_TYPES")

    rows, books = [], []
    for n in range(33):
        used = not rng.chance(1, 6)
        pages = [[rng.below(100000) for _ in range(4)] for _ in range(rng.between(1, 6) if used else 0)]
        rec = {"id": n if used else 33, "kind": rng.below(5), "flags": rng.below(16),
               "title": reg.text("item"), "file": reg.file("texture"), "pages": pages}
        books.append(rec)
        if pages:
            local = cpp.local("ConstBookPage", [[p] for p in pages])
            rows.append([rec["id"], rec["kind"], rec["flags"], rec["title"], rec["file"], local,
                         type(local)(f"{local} + {len(pages)}")])
        else:
            rows.append([rec["id"], rec["kind"], rec["flags"], rec["title"], rec["file"], None, None])
    cpp.table("ConstBook", "BOOKS", rows, "CONST_BOOKS")
    data["books"] = books

    # The starter armour: the composite data's preview records. The model ids the table held before
    # stay taken, so that the ids after them keep their numbers.
    preview, _ = composites.tail_ids()
    reg.files("model", 5 * 11 * 6)
    data["preview_equipment"] = [[[[preview[c][p][part], rng.below(16)] for part in range(6)] for p in range(11)]
                                 for c in range(5)]
    cpp.table("ConstPreviewEquipment", "PREVIEW_EQUIPMENT", data["preview_equipment"], "CONST_PREVIEW_OUTFITS",
              "[CONST_PROFESSIONS][CONST_PREVIEW_PARTS]")

    rows, items = [], []
    for n in range(340):
        if n == 0:
            rec = {"model": 0, "name": 100298, "itemType": 0, "number1": 0, "profession": 0, "number2": 0,
                   "itemFlags": 0, "modifiers": []}
        else:
            rec = {"model": reg.file("model"), "name": reg.text("pvp"), "itemType": rng.below(46),
                   "number1": rng.below(32), "profession": rng.choice((11, 11, rng.between(1, 10))),
                   "number2": rng.below(32), "itemFlags": rng.below(1 << 16),
                   "modifiers": [modifier(rng) for _ in range(rng.below(6))]}
        items.append(rec)
        mods = cpp.local("uint32_t", rec["modifiers"]) if rec["modifiers"] else None
        rows.append([rec["model"], rec["name"], rec["itemType"], rec["number1"], rec["profession"], rec["number2"],
                     rec["itemFlags"], len(rec["modifiers"]), mods])
    cpp.table("ConstPvpItem", "PVP_ITEMS", rows, "CONST_PVP_ITEMS")
    data["pvp_items"] = items

    rows, upgrades = [], []
    for n in range(390):
        if n == 0:
            rec = {"file": 0, "name": 100298, "itemType": 0, "number": 0, "flags": 0, "profession": 0,
                   "value": 0, "modifiers": []}
        else:
            rec = {"file": reg.file("model"), "name": reg.text("pvp"), "itemType": rng.below(46),
                   "number": rng.below(32), "flags": rng.below(1 << 16),
                   "profession": rng.choice((11, 11, rng.between(1, 10))), "value": rng.below(1000),
                   "modifiers": [modifier(rng) for _ in range(rng.between(1, 4))]}
        upgrades.append(rec)
        mods = cpp.local("uint32_t", rec["modifiers"]) if rec["modifiers"] else None
        rows.append([rec["file"], rec["name"], rec["itemType"], rec["number"], rec["flags"], 0, rec["profession"],
                     rec["value"], len(rec["modifiers"]), mods])
    cpp.table("ConstPvpUpgrade", "PVP_UPGRADES", rows, "CONST_PVP_UPGRADES")
    data["pvp_upgrades"] = upgrades
    return {"ConstDataItem.cpp": cpp}
