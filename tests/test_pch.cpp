// Anchors the precompiled GoogleTest header that every test binary reuses.
