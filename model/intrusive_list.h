#pragma once

// Link and unlink helpers shared by every intrusive doubly linked list of the song.
// A node has public `next` and `prev` pointers (of its own type or of a base type);
// the list owner keeps `head` and `tail`. Head and tail may be typed as a derived
// class of the link type: the helpers cast the links back to the head type.

// Appends `node` at the tail.
template <class Head, class Node>
void ListAppend(Head*& head, Head*& tail, Node* node) {
  node->next = nullptr;
  node->prev = tail;
  if (tail != nullptr) {
    tail->next = node;
  } else {
    head = node;
  }
  tail = node;
}

// Inserts `node` before `before`; a null `before` appends at the tail.
template <class Head, class Node>
void ListInsertBefore(Head*& head, Head*& tail, Head* before, Node* node) {
  if (before == nullptr) {
    ListAppend(head, tail, node);
    return;
  }
  node->next = before;
  node->prev = before->prev;
  if (before->prev != nullptr) {
    before->prev->next = node;
  } else {
    head = node;
  }
  before->prev = node;
}

// Removes `node` from the list and clears its links.
template <class Head, class Node>
void ListUnlink(Head*& head, Head*& tail, Node* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    head = static_cast<Head*>(node->next);
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    tail = static_cast<Head*>(node->prev);
  }
  node->next = nullptr;
  node->prev = nullptr;
}

// Inserts `node` before the first element whose tick is strictly greater than its own
// (the tail when none is), so that equal ticks keep their insertion order.
template <class Head, class Node>
void ListInsertByTick(Head*& head, Head*& tail, Node* node) {
  Head* at = head;
  while (at != nullptr && at->tick <= node->tick) {
    at = static_cast<Head*>(at->next);
  }
  ListInsertBefore(head, tail, at, node);
}
