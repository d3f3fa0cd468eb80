#pragma once
// What the readers of many graphics on one thread keep between graphics, so
// that what a drawing repeats is read once (see StyleElementsReadOnce too).

#include <memory>

// While one of these lives on a thread, a text run's attributes read there
// from a run's list identical to one read before, its place in the text
// aside, are the attributes read then (at most 32 different lists kept): a
// drawing's texts repeat the same few fonts, colours and paragraph styles.
// Without one, every run is read afresh.
class TextRunsReadOnce {
public:
    TextRunsReadOnce();
    ~TextRunsReadOnce();
    TextRunsReadOnce(const TextRunsReadOnce&) = delete;
    TextRunsReadOnce& operator=(const TextRunsReadOnce&) = delete;

    struct Kept;

private:
    Kept* outer_;
    std::unique_ptr<Kept> kept_;
};
