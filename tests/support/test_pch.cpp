// Nothing of its own: the target of this file builds GoogleTest's header
// once as a precompiled header, which every suite then reuses
// (tests/CMakeLists.txt).
