// Chains of records: append, count, index, insert, remove and replace by position.
#include <gtest/gtest.h>

#include <vector>

#include "base/linked_list.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Drives position-based operations on a chain whose records carry their own next pointer, with the
// caller holding just the head pointer. Chain keeps six nodes as members and links the first few
// through appendNode, leaving the others free for insertion or replacement. The operations take
// the head by name, so they can change it when the first node changes. The tests then read the
// resulting order back through values(), or look at the links of a node that was taken out.
struct Node {
    Node* next = nullptr;
    int value = 0;
};

// Three nodes 0, 1, 2 linked in order; more nodes spare for insertions.
struct Chain {
    Node nodes[6];
    Node* first = nullptr;
    Chain(int linked = 3) {
        // Node i holds value i, so a list of values also tells which nodes are linked and in what
        // order.
        for (int i = 0; i < 6; ++i)
            nodes[i].value = i;
        for (int i = 0; i < linked; ++i)
            appendNode(first, &nodes[i]);
    }
    std::vector<int> values() const {
        std::vector<int> out;
        for (const Node* n = first; n; n = n->next)
            out.push_back(n->value);
        return out;
    }
};

TEST(LinkedList, AppendReturnsThePositionAndCountFollows) {
    Chain chain(0);
    EXPECT_EQ(appendNode(chain.first, &chain.nodes[0]), 0);
    EXPECT_EQ(appendNode(chain.first, &chain.nodes[1]), 1);
    EXPECT_EQ(countNodes(chain.first), 2);
    // The node type is spelled out because a bare nullptr gives the template nothing to deduce it
    // from.
    EXPECT_EQ(countNodes<Node>(nullptr), 0);
}

TEST(LinkedList, NthNodeCountsFromZero) {
    Chain chain;
    EXPECT_EQ(nthNode(chain.first, 0)->value, 0);
    EXPECT_EQ(nthNode(chain.first, 2)->value, 2);
    EXPECT_EQ(nthNode(chain.first, 3), nullptr);
    // A negative position is taken as the first node, whereas one equal to the count gives null.
    EXPECT_EQ(nthNode(chain.first, -4)->value, 0);
}

TEST(LinkedList, RemoveNodeUnlinksWithoutTouchingTheRemovedLink) {
    Chain one(1);
    EXPECT_EQ(removeNode(one.first, 1), nullptr);
    EXPECT_EQ(one.values(), (std::vector<int>{0}));
    EXPECT_EQ(removeNode(one.first, 0), &one.nodes[0]);
    EXPECT_EQ(one.first, nullptr);
    EXPECT_EQ(removeNode(one.first, 0), nullptr);

    Chain three;
    Node* middle = removeNode(three.first, 1);
    EXPECT_EQ(middle->value, 1);
    EXPECT_EQ(middle->next, &three.nodes[2]);  // left as it was
    EXPECT_EQ(three.values(), (std::vector<int>{0, 2}));
    EXPECT_EQ(removeNode(three.first, 1)->value, 2);
    EXPECT_EQ(three.values(), (std::vector<int>{0}));
}

TEST(LinkedList, InsertNodeAtFrontMiddleAndEnd) {
    Chain chain;
    insertNode(chain.first, 0, &chain.nodes[3]);
    // Positions refer to the chain as it stands at each call: it is now 3, 0, 1, 2, so position 2
    // falls between 0 and 1. The next call uses position 5, the count by then, and so appends.
    insertNode(chain.first, 2, &chain.nodes[4]);
    insertNode(chain.first, 5, &chain.nodes[5]);
    EXPECT_EQ(chain.values(), (std::vector<int>{3, 0, 4, 1, 2, 5}));
}

TEST(LinkedList, ReplaceNodeTakesThePlaceAppendsAtTheCountAndRefusesBeyond) {
    test::ScriptedHost host;
    Chain chain;
    Node* old = replaceNode(chain.first, 1, &chain.nodes[3]);
    EXPECT_EQ(old, &chain.nodes[1]);
    EXPECT_EQ(old->next, &chain.nodes[2]);
    EXPECT_EQ(chain.values(), (std::vector<int>{0, 3, 2}));

    EXPECT_EQ(replaceNode(chain.first, 3, &chain.nodes[4]), nullptr);
    EXPECT_EQ(chain.values(), (std::vector<int>{0, 3, 2, 4}));
    EXPECT_TRUE(host.messages.empty());

    // The count is now 4, so 6 lies beyond it. Null is also the answer to an append, so the
    // message is what tells a refusal apart.
    EXPECT_EQ(replaceNode(chain.first, 6, &chain.nodes[5]), nullptr);
    EXPECT_EQ(chain.values(), (std::vector<int>{0, 3, 2, 4}));
    EXPECT_EQ(host.lastText(), "Bad replace list");
}

}  // namespace
}  // namespace scrivan
