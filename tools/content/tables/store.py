"""The store catalogue: 100 items in runs of categories, kinds 0-3."""
from formats.cpp import CppFile
from rng import Rng


def build(ctx):
    rng = Rng("store")
    reg = ctx.registry
    cpp = CppFile("Store catalogue.")
    data = ctx.data
    categories = sorted(rng.below(12) for _ in range(100))
    rng.shuffle(categories)
    store = []
    for n in range(100):
        images = [reg.file("texture") if k < rng.between(1, 4) else 0 for k in range(4)]
        store.append({"index": n, "category": categories[n] | (rng.below(4) << 8), "order": rng.below(1000),
                      "texts": reg.texts("store", 2), "kind": rng.choice((0, 1, 2, 2, 3)),
                      "text3": reg.text("store"), "images": images})
    cpp.table("ConstStoreItem", "STORE_ITEMS",
              [[s["index"], s["category"], s["order"], s["texts"], s["kind"], s["text3"], s["images"]] for s in store],
              "CONST_STORE_ITEMS")
    data["store_items"] = store
    return {"ConstDataStore.cpp": cpp}
