"""The one way every benchmark states a ratio, as the C++ reporter does:
"what: ours X ms, peer Y ms, ours / peer = R" (below 1: ours is faster)."""


def print_ratio(what, ours_ms, peer_ms, peer="peer"):
    if not ours_ms or not peer_ms:
        print("%s: ours %s, %s %s, no ratio" % (what, "%.3f ms" % ours_ms if ours_ms else "-", peer,
                                                "%.3f ms" % peer_ms if peer_ms else "-"))
        return
    print("%s: ours %.3f ms, %s %.3f ms, ours / peer = %.2f" % (what, ours_ms, peer, peer_ms, ours_ms / peer_ms))
