// Graph canvas: nodes live only in this page's memory.
const state = {
    nodes: [],
    selectedNodeId: null,
    nodeCounter: 0
};

const svg = document.getElementById('svg');
const canvas = document.getElementById('canvas');
const addNodeBtn = document.getElementById('addNodeBtn');
const colorPicker = document.getElementById('colorPicker');
const selectionInfo = document.getElementById('selectionInfo');

const DEFAULT_NODE_COLOR = '#4A90E2';
const NODE_RADIUS = 20;

// A click on the empty drawing area clears the selection. It is registered
// before handleCanvasClick so the selection is cleared before the new node
// is made.
canvas.addEventListener('click', (e) => {
    if (e.target === canvas || e.target === svg) {
        state.selectedNodeId = null;
        updateSelection();
    }
});

function init() {
    setupEventListeners();
    console.log('Plexa PoC initialized');
}

function setupEventListeners() {
    canvas.addEventListener('click', handleCanvasClick);
    addNodeBtn.addEventListener('click', handleAddNodeButton);
    colorPicker.addEventListener('input', handleColorChange);
}

function handleCanvasClick(e) {
    // The circle's own listener has already selected the node.
    if (e.target.classList.contains('node-circle')) {
        return;
    }

    const rect = canvas.getBoundingClientRect();
    const x = e.clientX - rect.left;
    const y = e.clientY - rect.top;

    createNode(x, y);
}

function handleAddNodeButton(e) {
    const rect = canvas.getBoundingClientRect();
    const x = rect.width / 2;
    const y = rect.height / 2;

    createNode(x, y);
}

function createNode(x, y) {
    state.nodeCounter++;

    const node = {
        id: state.nodeCounter,
        x: x,
        y: y,
        color: DEFAULT_NODE_COLOR,
        label: `Node ${state.nodeCounter}`
    };

    state.nodes.push(node);
    renderNode(node);

    console.log(`Created ${node.label} at (${Math.round(x)}, ${Math.round(y)})`);
}

function renderNode(node) {
    const svgNS = 'http://www.w3.org/2000/svg';

    const group = document.createElementNS(svgNS, 'g');
    group.classList.add('node');
    group.classList.add('node-appear');
    group.setAttribute('data-node-id', node.id);

    const circle = document.createElementNS(svgNS, 'circle');
    circle.classList.add('node-circle');
    circle.setAttribute('cx', node.x);
    circle.setAttribute('cy', node.y);
    circle.setAttribute('r', NODE_RADIUS);
    circle.setAttribute('fill', node.color);
    circle.setAttribute('stroke', 'white');
    circle.setAttribute('stroke-width', '2');

    const text = document.createElementNS(svgNS, 'text');
    text.classList.add('node-label');
    text.setAttribute('x', node.x);
    text.setAttribute('y', node.y);
    text.textContent = node.label;

    circle.addEventListener('click', () => {
        handleNodeClick(node.id);
    });

    group.appendChild(circle);
    group.appendChild(text);
    // Appended last so a newer node is drawn over (and takes clicks from)
    // every older one.
    svg.appendChild(group);
}

function handleNodeClick(nodeId) {
    state.selectedNodeId = nodeId;
    updateSelection();

    const selectedNode = state.nodes.find(n => n.id === nodeId);
    console.log(`Selected ${selectedNode.label}`);
}

function updateSelection() {
    document.querySelectorAll('.node-circle').forEach(circle => {
        circle.classList.remove('selected');
    });

    if (state.selectedNodeId !== null) {
        const group = document.querySelector(`[data-node-id="${state.selectedNodeId}"]`);
        if (group) {
            group.querySelector('.node-circle').classList.add('selected');
        }

        const selectedNode = state.nodes.find(n => n.id === state.selectedNodeId);
        selectionInfo.textContent = `Selected: ${selectedNode.label}`;
        selectionInfo.classList.add('has-selection');

        // Assigning the value raises no input event, so this never recolours.
        colorPicker.disabled = false;
        colorPicker.value = selectedNode.color;
    } else {
        selectionInfo.textContent = 'No node selected';
        selectionInfo.classList.remove('has-selection');

        colorPicker.disabled = true;
        colorPicker.value = DEFAULT_NODE_COLOR;
    }
}

function handleColorChange(e) {
    if (state.selectedNodeId === null) {
        return;
    }

    const newColor = e.target.value;
    const node = state.nodes.find(n => n.id === state.selectedNodeId);
    if (!node) {
        return;
    }

    node.color = newColor;

    const group = document.querySelector(`[data-node-id="${state.selectedNodeId}"]`);
    if (group) {
        group.querySelector('.node-circle').setAttribute('fill', newColor);
    }

    console.log(`Changed ${node.label} color to ${newColor}`);
}

init();
