// Chains of records: every chained record begins with its link to the next (`next`, null at the
// end); a chain is the pointer to its first record. Positions count from 0.
#pragma once

#include <concepts>

#include "base/messages.h"

namespace scrivan {

template <typename Node>
concept ChainNode = requires(Node node) {
    { node.next } -> std::convertible_to<Node*>;
};

// Links the node after the last one and returns the number of nodes before it. The node's own link
// must be empty.
template <ChainNode Node>
int appendNode(Node*& chain, Node* node) {
    int position = 0;
    Node** link = &chain;
    while (*link) {
        link = &(*link)->next;
        ++position;
    }
    *link = node;
    return position;
}

template <ChainNode Node>
int countNodes(const Node* chain) {
    int count = 0;
    for (; chain; chain = chain->next)
        ++count;
    return count;
}

// The node at a position; null past the end; a negative position gives the first node.
template <ChainNode Node>
Node* nthNode(Node* chain, int position) {
    for (; chain && position > 0; --position)
        chain = chain->next;
    return chain;
}

// Unlinks and returns the node at a position; null for an empty chain or a position past the end.
// The removed node's link is left as it was.
template <ChainNode Node>
Node* removeNode(Node*& chain, int position) {
    Node** link = &chain;
    for (; *link && position > 0; --position)
        link = &(*link)->next;
    Node* removed = *link;
    if (removed)
        *link = removed->next;
    return removed;
}

// Position 0 makes the node the first; position n links it after node n-1. A position beyond the
// count appends it.
template <ChainNode Node>
int insertNode(Node*& chain, int position, Node* node) {
    Node** link = &chain;
    for (; *link && position > 0; --position)
        link = &(*link)->next;
    node->next = *link;
    *link = node;
    return 1;
}

// The node takes the place of the one at the position (its link becomes the old node's link) and
// the old node is returned with its link unchanged. A position equal to the count appends the node
// and gives null; one beyond it shows "Bad replace list" and gives null with the chain unchanged.
template <ChainNode Node>
Node* replaceNode(Node*& chain, int position, Node* node) {
    Node** link = &chain;
    for (; *link && position > 0; --position)
        link = &(*link)->next;
    if (position > 0) {
        showMessage("Bad replace list");
        return nullptr;
    }
    Node* old = *link;
    node->next = old ? old->next : nullptr;
    *link = node;
    return old;
}

}  // namespace scrivan
